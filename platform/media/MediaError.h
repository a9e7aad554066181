#pragma once
#include <string>

namespace platform::net {
struct NetError;
}

namespace platform::media {

// Why an address cannot play: a named code, and the reason in the words the
// log and the user see.
struct MediaError {
    enum class Code {
        // The address.
        NotAnAddress,     // not an absolute URL
        NoServer,         // an http or https address without a host
        SchemeNotPlayed,  // neither http, https nor file
        OutsideBundle,    // a file outside the application's bundle
        // Its bytes.
        NoSuchFile,  // not in the bundle, or not a plain file
        FileUnreadable,
        ErrorStatus,    // the first answer was neither 200 nor 206
        RangeRefused,   // a later range request was not answered with its range
        OtherRange,     // ... but with another range (or of another length) than asked for
        RangeTooLong,   // ... with more bytes than asked for
        NoRangeLength,  // a range answer that gives no length
        ServerTimedOut,
        CannotConnect,
        BodyTooLarge,  // a whole answer over the in-memory limit
        InsecureRedirect,
        SecureConnectionFailed,
        NetworkFailed,  // the transfer failed in another way
        // GStreamer and the decoding.
        GStreamerMissing,  // one of its libraries or functions
        GStreamerDidNotStart,
        ElementsMissing,  // appsrc or decodebin
        NotJoined,        // the stream could not be linked to the decoder
        NotPlayable,      // bytes of another kind, or a format no decoder here reads
        MissingDecoder,   // a format GStreamer knows, whose decoder is not installed
        NoStreams,        // neither video nor sound
        Unconvertible,    // a decoded stream that could not be converted
        FrameWithoutSize,
        FrameTooLarge,   // over the picture limit
        NothingDecoded,  // the streams ended without a frame or a sound
        DecodeFailed,   // GStreamer's own error
        StartTimedOut,  // the pipeline did not start in time
        NothingInTime,  // playing, but neither a frame nor a sound nor an error came in time
    };
    Code code = Code::DecodeFailed;
    std::string message;

    // The error of `code`; `detail` fills the place its words leave for it
    // (the address, the status, GStreamer's own words, ...).
    static MediaError make(Code code, const std::string& detail = {});
    // A transfer's failure, in the media layer's words.
    static MediaError fromNet(const net::NetError& error);
};

}  // namespace platform::media
