#pragma once
// The StreamHub's frames ("put" and "patch" relative to a listened node) as
// the socket protocol's data messages (absolute paths, "d" for a put, "m"
// for a patch, the listen's tag). The hub hands one frame to every listener
// of a node in turn; the message made for the first is kept for the rest, so
// a write seen by many listeners is written out once.

#include <cstdint>
#include <memory>
#include <string>

#include "backend/database/DbPath.h"
#include "backend/database/StreamHub.h"

namespace backend::database {

class FrameTranslator {
public:
    // The data message for frame (split into parts) of a listen at path;
    // tag 0 for a listen without one.
    std::shared_ptr<const std::string> DataMessage(const std::shared_ptr<const std::string>& frame,
                                                   const FrameParts& parts, const std::string& listenPath,
                                                   std::int64_t tag);

private:
    std::shared_ptr<const std::string> _frame; // held: its address cannot be taken by another frame
    std::string _listenPath;
    std::int64_t _tag = 0;
    std::shared_ptr<const std::string> _message;
};

// "a/b" for "/a" and "/b"; "" for the root.
std::string WirePath(const std::string& listenPath, const std::string& relative);

} // namespace backend::database
