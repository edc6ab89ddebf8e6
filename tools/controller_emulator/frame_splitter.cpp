/*
 * Sorts bytes one at a time into frame bodies and stray bytes, keeping an unfinished body between
 * feed calls so that a frame may arrive in several pieces.
 */
#include "controller_emulator/frame_splitter.h"

namespace vx::emu {

FrameSplitter::Result FrameSplitter::feed(QByteArrayView bytes) {
    Result out;
    for (char c : bytes) {
        if (c == '<') {
            inFrame_ = true;
            body_.clear();
        } else if (!inFrame_) {
            // A ">" without an open frame lands here too.
            out.stray.append(c);
        } else if (c == '>') {
            out.frames << body_;
            body_.clear();
            inFrame_ = false;
        } else if (body_.size() < kMaxFrame) {
            body_.append(c);
        } else {
            reset();
        }
    }
    return out;
}

void FrameSplitter::reset() {
    body_.clear();
    inFrame_ = false;
}

}  // namespace vx::emu
