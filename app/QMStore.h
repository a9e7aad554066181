#pragma once
#include <cstdint>
#include <memory>

#include "platform/toolkit/BaseViewController.h"
#include "platform/toolkit/LauncherView.h"
#include "platform/ui/AlertView.h"

// The current volume of the volume store, read by the volume downloader;
// 0 until a volume is chosen.
extern std::int32_t selectedVolume;

// The volume store: ten picture volumes and Help in a launcher grid, with a
// guard against taps that come too fast.
class QMStore : public platform::toolkit::BaseViewController,
                public platform::toolkit::LauncherViewDelegate,
                public platform::ui::AlertViewDelegate {
public:
    static constexpr const char* kTitle = "Quillmere Store";
    static constexpr const char* kTooFastMessage = "You are clicking too fast:)";
    static constexpr double kGuardSeconds = 3.0;

    // Whole seconds since 1970 of the last accepted tap, shared by every
    // volume store screen; 0 at start.
    static double lastTime;

    QMStore();
    std::string className() const override { return "QMStore"; }

    void loadView() override;
    void launcherViewDidSelectItem(platform::toolkit::LauncherView& launcher,
                                   platform::toolkit::LauncherItem& item) override;
    void launcherViewDidBeginEditing(platform::toolkit::LauncherView& launcher) override;
    void launcherViewDidEndEditing(platform::toolkit::LauncherView& launcher) override;

    const std::shared_ptr<platform::toolkit::LauncherView>& launcherView() const { return _launcherView; }

private:
    std::shared_ptr<platform::toolkit::LauncherView> _launcherView;
};
