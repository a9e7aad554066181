#pragma once
#include <memory>
#include <string>
#include <vector>

class VDRDownloadHistoryItem;
class VDRProduct;

// The download history behind the downloads screen: the list, first entry
// first, read from the property list "vdr/downloads" under Documents and
// written back to it. A list that was never read never overwrites the file,
// and a file that a write would not give back whole (unreadable, or with
// elements that are not entries) is kept: it is moved aside before the first
// write, to "vdr/downloads.bad" or the next free "vdr/downloads.bad.N".
class VDRDownloadHistory {
public:
    // The file below Documents.
    VDRDownloadHistory();
    explicit VDRDownloadHistory(std::string savePath);

    // Reads the file into a fresh list; a missing or unreadable file gives an
    // empty one. Array elements that are not dictionaries are skipped.
    void loadHistory();
    // Writes the list (after a load only), atomically, making the folder when
    // it is missing; logs "Failed to save history to disk" when it fails.
    void saveToDisk();
    // A new entry for a download, first in the list.
    std::shared_ptr<VDRDownloadHistoryItem> addDownload(const VDRProduct& product);
    void clear() { _downloadItems.clear(); }

    const std::vector<std::shared_ptr<VDRDownloadHistoryItem>>& downloadItems() const { return _downloadItems; }
    bool historyLoaded() const { return _historyLoaded; }
    const std::string& savePath() const { return _savePath; }

    static std::string defaultSavePath();

private:
    std::vector<std::shared_ptr<VDRDownloadHistoryItem>> _downloadItems;
    bool _historyLoaded = false;
    // The file read must be kept before it is written over.
    bool _fileUnreadable = false;
    std::string _savePath;
};
