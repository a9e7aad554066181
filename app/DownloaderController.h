#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/toolkit/ActivityLabel.h"
#include "platform/toolkit/BaseViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"

// The volume downloader: fetches the current volume's picture list from the
// gallery server, then one picture every half second into the photo album.
class DownloaderController : public platform::toolkit::BaseViewController,
                             public platform::ui::AlertViewDelegate {
public:
    static constexpr const char* kStart = "Start Download";
    static constexpr const char* kStop = "Stop Download";
    static constexpr double kTick = 0.5;
    // Fewer addresses than this and Start does nothing.
    static constexpr std::size_t kMinimumPictures = 100;

    std::string className() const override { return "DownloaderController"; }

    void loadView() override;
    void viewDidLoad() override;
    void changeState();
    void handleTimer(platform::base::Timer& theTimer);
    void imageDidFinishSavingWithErrorContextInfo(const platform::ui::ImageRef& image,
                                                  const std::optional<platform::ui::Error>& error, void* contextInfo);

    const platform::ui::ImageRef& image() const { return _image; }
    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return _imageView; }
    const std::shared_ptr<platform::toolkit::ActivityLabel>& label() const { return _label; }
    std::int32_t progress() const { return _progress; }
    const std::optional<std::string>& returnString() const { return _returnString; }
    const std::optional<std::vector<std::string>>& arrayOfLines() const { return _arrayOfLines; }
    bool imageLock() const { return _imageLock; }
    // The text on the Start Download / Stop Download button.
    std::string buttonTitle();

    static std::string patienceMessage();

private:
    // returnString cut at "_-_-_"; no pieces when there is no answer text.
    std::vector<std::string> cutLines();
    void showImage(platform::ui::ImageRef image);
    void showLabel(const std::string& text);

    platform::ui::ImageRef _image;
    std::shared_ptr<platform::ui::ImageView> _imageView;
    std::shared_ptr<platform::toolkit::ActivityLabel> _label;
    std::int32_t _progress = 0;
    std::optional<std::string> _returnString;
    std::optional<std::vector<std::string>> _arrayOfLines;
    bool _imageLock = false;
    // Not owned (the run loop keeps the timer): only to keep one timer.
    std::weak_ptr<platform::base::Timer> _timer;
};
