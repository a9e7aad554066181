#pragma once
// The size guard of a playback's video decoders: a frame size over the picture
// limit is refused (and the playback fails) before a decoder allocates frames
// of it, as the container's or parser's caps state it, as a VP8 or VP9 key
// frame states it at its head, or as the decoder itself announces it.
#include "platform/media/GstLibrary.h"

namespace platform::media::detail {

// decodebin's "deep-element-added", with the playback's core as its data:
// every video (or picture) decoder that decodebin plugs in is watched.
void elementAdded(GstBin*, GstBin*, GstElement* element, gpointer data);

}  // namespace platform::media::detail
