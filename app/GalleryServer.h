#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The gallery server: every request is a synchronous POST below the base
// address (setting "gallery.base"); a caller sees the body bytes of a
// successful (2xx) answer or nothing, never the status, the headers or an
// error.
class GalleryServer {
public:
    static constexpr std::string_view kBoundary = "---------------------------14737809831466499882746641449";
    static constexpr std::string_view kNewsPath = "/php/news.php";
    static constexpr std::string_view kVideoListPath = "/php/video_vorl.php";
    static constexpr std::string_view kUploadPath = "/php/upload_vorl.php";
    static constexpr std::string_view kPushPath = "/php/push.php";
    static constexpr std::string_view kDownloadPath = "/php/download.php";

    // Separators of the answers.
    static constexpr std::string_view kNewsSeparator = "_____";
    static constexpr std::string_view kRowSeparator = "_-_-_";
    static constexpr std::string_view kFieldSeparator = "-----";

    static std::string baseAddress();

    // Form value: UTF-8 bytes, all but letters, digits and "-._~" as %XX.
    static std::string formValue(std::string_view value);
    static std::string newsBody(std::string_view type, std::string_view id, std::string_view username);
    static std::string videoListBody(std::string_view id);
    static std::string pushBody(std::string_view token, std::string_view id, std::string_view username);
    static std::string downloadListBody(std::string_view id, int vol);

    // The upload's single part: file name "<id>_____<username>" with '"', CR
    // and LF escaped so the part header stays one well-formed line.
    static std::string uploadFileName(std::string_view id, std::string_view username);
    static std::string uploadContentType();
    static std::string uploadBody(std::string_view png, std::string_view id, std::string_view username);

    // The requests, with the device's identity and the bundle's "type".
    static std::optional<std::string> news();
    static std::optional<std::string> videoList();
    static std::optional<std::string> upload(std::string_view png);
    static std::optional<std::string> pushToken(std::string_view token);
    static std::optional<std::string> downloadList(int vol);

    // POST of `body` to base address + path; nothing when the connection
    // failed, timed out, the answer was not a 2xx one or was too large.
    static std::optional<std::string> post(std::string_view path, std::string body,
                                           std::string_view contentType = {});

    // The largest answer taken (setting "gallery.maxAnswerBytes", 256 KiB by
    // default); a larger one counts as no answer.
    static std::size_t maxAnswerBytes();

    // Answers are UTF-8; bytes that are not decode to no text.
    static std::optional<std::string> text(const std::optional<std::string>& bytes);
    static bool hasBytes(const std::optional<std::string>& bytes) { return bytes && !bytes->empty(); }
    // Cuts at every separator; an empty text is one empty piece.
    static std::vector<std::string> pieces(std::string_view text, std::string_view separator);

    // Identity sent in the fields.
    static std::string deviceId();
    static std::string deviceName();
    static std::string applicationType();
};
