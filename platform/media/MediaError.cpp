/*
 * Builds the media layer's errors, each a code paired with a readable sentence. The sentences sit
 * in one switch, so whoever reports an error passes a code and a detail but no wording. Failures
 * of the network layer are mapped onto media codes first and then take the same path.
 */
#include "platform/media/MediaError.h"

#include "platform/net/Response.h"

namespace platform::media {

namespace {

// What detail must hold depends on the code: an address, a status, a size. Codes without a place
// for it, such as RangeTooLong, drop it, while NetworkFailed and GStreamerMissing use it as the
// whole message, which is then empty if detail is.
std::string textOf(MediaError::Code code, const std::string& detail) {
    using C = MediaError::Code;
    // Without a default case, a compiler that warns of unhandled enumerators can point out a new
    // code that has no sentence yet.
    switch (code) {
        case C::NotAnAddress: return "not an address: " + detail;
        case C::NoServer: return "no server in the address " + detail;
        case C::SchemeNotPlayed: return "addresses of the scheme \"" + detail + "\" do not play";
        case C::OutsideBundle: return "only files of the application's bundle play: " + detail;
        case C::NoSuchFile: return "no such file in the bundle: " + detail;
        case C::FileUnreadable: return "the file could not be read: " + detail;
        case C::ErrorStatus: return "the server answered " + detail;
        case C::RangeRefused: return "the server answered " + detail + " to a range request";
        case C::OtherRange: return "the server answered another range than the one asked for (" + detail + ")";
        case C::RangeTooLong: return "the server's range answer holds more bytes than were asked for";
        case C::NoRangeLength: return "the server's range answer gives no length";
        case C::ServerTimedOut: return "the server did not answer in time";
        case C::CannotConnect: return "could not connect to the server: " + detail;
        case C::BodyTooLarge: return "the answer is larger than the limit of bytes held in memory";
        case C::InsecureRedirect: return "the server redirected from https to plain http";
        case C::SecureConnectionFailed: return "the secure connection failed: " + detail;
        case C::NetworkFailed: return detail;
        case C::GStreamerMissing: return detail;
        case C::GStreamerDidNotStart: return "GStreamer did not start: " + detail;
        case C::ElementsMissing: return "GStreamer lacks its base elements (appsrc, decodebin)";
        case C::NotJoined: return "the stream could not be joined to the decoder";
        case C::NotPlayable: return "the address holds no video or sound that can play";
        case C::MissingDecoder: return "no decoder for " + detail + " is installed";
        case C::NoStreams: return "the address holds no video or sound";
        case C::Unconvertible: return "the decoded stream could not be converted";
        case C::FrameWithoutSize: return "a video frame without a size";
        case C::FrameTooLarge: return "the video's frames (" + detail + ") are larger than the picture limit";
        case C::NothingDecoded: return "the stream ended before a frame or a sound could be decoded";
        case C::DecodeFailed: return "the video cannot play" + (detail.empty() ? "" : ": " + detail);
        case C::StartTimedOut: return "the video did not start in time";
        // The unit is added here, so detail is the bare number: "10" gives "within 10 s of
        // playing".
        case C::NothingInTime: return "no frame or sound came within " + detail + " s of playing";
    }
    // Reached only by a value that is none of the named codes.
    return detail;
}

}  // namespace

MediaError MediaError::make(Code code, const std::string& detail) { return {code, textOf(code, detail)}; }

MediaError MediaError::fromNet(const net::NetError& e) {
    using N = net::NetError::Code;
    // The network's own words are kept where they tell the cause, as for a failed connection, and
    // dropped where the media sentence says enough.
    switch (e.code) {
        case N::TimedOut: return make(Code::ServerTimedOut);
        case N::CannotConnect: return make(Code::CannotConnect, e.message);
        case N::BodyTooLarge: return make(Code::BodyTooLarge);
        case N::InsecureRedirect: return make(Code::InsecureRedirect);
        case N::SecureConnectionFailed: return make(Code::SecureConnectionFailed, e.message);
        // The remaining network codes share one media code, so the network code's name leads the
        // message to keep them apart; the colon appears only when a message follows.
        default:
            return make(Code::NetworkFailed, std::string(net::codeName(e.code)) + (e.message.empty() ? "" : ": " + e.message));
    }
}

}  // namespace platform::media
