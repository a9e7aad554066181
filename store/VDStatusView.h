#pragma once
#include <string>

// What the manager tells the status view of its current product. Every call
// comes on the main thread. A view that closes (done, the delayed close
// after a failure, or hideUI) tells the manager with statusViewClosed(this),
// which clears the open flag while it is the manager's view and lets go of
// it.
class VDStatusView {
public:
    virtual ~VDStatusView() = default;

    // Shows the view (over the application's own window).
    virtual void open() = 0;
    // Takes it away; a second close does nothing.
    virtual void close() = 0;
    // Takes it away without the pause before its window goes: a newer
    // product's view replaces it.
    virtual void closeAtOnce() { close(); }

    // "Downloading content...", the bar shown.
    virtual void downloadingContent() = 0;
    // The bar's value, 0.0 to 1.0.
    virtual void setDownloadPregress(float progress) = 0;
    // "Decompressing content...", the bar hidden, the spinner turning.
    virtual void decompressingContent() = 0;
    // "Done!", then close.
    virtual void done() = 0;
    // "Failed to download content", the bar hidden, close 2.0 seconds later.
    virtual void failedToDownloadContent() = 0;
    // The upper line.
    virtual void setProductName(const std::string& name) = 0;
};
