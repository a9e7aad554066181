/*
 * Holds the download entries in memory and moves them to and from a property list. A load fills
 * the list and notes whether the file holds something a save would lose; a save acts on that note
 * before it writes. New entries change only the list, and reach the file with the next save that
 * follows a load.
 */
#include "store/VDRDownloadHistory.h"

#include "platform/base/Log.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/PropertyList.h"
#include "store/VDRDownloadHistoryItem.h"

using platform::system::Files;

std::string VDRDownloadHistory::defaultSavePath() { return platform::system::Home::documents() + "/vdr/downloads"; }

VDRDownloadHistory::VDRDownloadHistory() : _savePath(defaultSavePath()) {}

VDRDownloadHistory::VDRDownloadHistory(std::string savePath) : _savePath(std::move(savePath)) {}

void VDRDownloadHistory::loadHistory() {
    _downloadItems.clear();
    auto array = platform::system::PropertyList::readArray(_savePath);
    // Set afresh by each load. A missing file is just an empty history; a file that exists but
    // gives no array is marked for keeping.
    _fileUnreadable = !array && Files::exists(_savePath);
    if (array) {
        for (const auto& element : *array) {
            const auto* dict = element.dictionary();
            if (!dict) {
                _fileUnreadable = true;
                continue;
            }
            auto item = std::make_shared<VDRDownloadHistoryItem>(*dict);
            // An element that would not be written back as it was read (a
            // value of another kind, a key of its own) keeps the file too.
            if (item->toDict() != *dict) _fileUnreadable = true;
            _downloadItems.push_back(std::move(item));
        }
    }
    _historyLoaded = true;
}

void VDRDownloadHistory::saveToDisk() {
    if (!_historyLoaded) return;
    platform::base::Array array;
    array.reserve(_downloadItems.size());
    for (const auto& item : _downloadItems) array.emplace_back(item->toDict());

    // Each step runs only if the one before it succeeded, so a failed move leaves the old file
    // where it is.
    bool saved = Files::createDirectories(Files::deletingLastComponent(_savePath));
    if (saved && _fileUnreadable) {
        // What could not be read is not ours to throw away.
        saved = Files::moveAside(_savePath);
        // Cleared only once the move has worked: a failed move is tried again by the next save.
        if (saved) _fileUnreadable = false;
    }
    if (saved) saved = platform::system::PropertyList::write(_savePath, platform::base::Value(std::move(array)));
    if (!saved) platform::base::log("Failed to save history to disk");
}

std::shared_ptr<VDRDownloadHistoryItem> VDRDownloadHistory::addDownload(const VDRProduct& product) {
    auto item = std::make_shared<VDRDownloadHistoryItem>(product);
    _downloadItems.insert(_downloadItems.begin(), item);
    return item;
}
