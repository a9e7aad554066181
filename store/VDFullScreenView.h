#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "store/VDStatusView.h"

// The store's status view as far as the product step needs it: it keeps the
// state it is told (the two lines, the bar, the spinner, open and closed)
// and closes itself as the status view does, without drawing anything yet.
// Main thread only; its state may be read from any thread.
class VDFullScreenView : public VDStatusView, public std::enable_shared_from_this<VDFullScreenView> {
public:
    static constexpr double kFailureCloseDelay = 2.0;
    static constexpr double kWindowCloseDelay = 2.0;

    void open() override;
    void close() override;
    void downloadingContent() override;
    void setDownloadPregress(float progress) override;
    void decompressingContent() override;
    void done() override;
    void failedToDownloadContent() override;
    void setProductName(const std::string& name) override;

    // What the view shows now.
    struct State {
        std::string productName;
        std::string actionText;
        float progress = 0;
        bool progressHidden = true;
        bool spinnerAnimating = true;
        bool open = false;
        bool closed = false;
    };
    State state() const;

private:
    mutable std::mutex _mutex;
    State _state;
};
