#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "store/VDStatusView.h"

// The store's status view as far as the product step needs it: it keeps the
// state it is told (the two lines, the bar, the spinner, open and closed)
// and closes itself as the status view does, without drawing anything yet.
// Main thread only; the getters may be read from any thread.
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

    std::string productName() const;
    std::string actionText() const;
    float progress() const;
    bool isProgressHidden() const;
    bool isSpinnerAnimating() const;
    bool isOpen() const;
    bool isClosed() const;

private:
    mutable std::mutex _mutex;
    std::string _productName;
    std::string _actionText;
    float _progress = 0;
    bool _progressHidden = true;
    bool _spinnerAnimating = true;
    bool _open = false;
    bool _closed = false;
};
