#pragma once
// The receiving end of one event stream, implemented by the HTTP server.
// Called on the database thread only.

#include <memory>
#include <string>

namespace backend::database {

class StreamSink {
public:
    virtual ~StreamSink() = default;
    // Queues one ready frame ("event: put\ndata: ...\n\n"). The first call
    // also sends the response header.
    virtual void Send(std::shared_ptr<const std::string> frame) = 0;
    // Sends what is queued, then ends the stream.
    virtual void Close() = 0;
};

} // namespace backend::database
