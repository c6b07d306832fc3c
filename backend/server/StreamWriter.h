#pragma once
// A thread that writes long-lived connections (event streams, database
// sockets). The database thread hands it what to send; its connections are
// touched on its own thread only. Internal to the server.

#include <memory>
#include <optional>
#include <set>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace backend::server {

// A connection a writer thread owns: ended when the server stops.
class WriterConnection {
public:
    virtual ~WriterConnection() = default;
    virtual void End() = 0;
};

struct StreamWriter {
    boost::asio::io_context ioc{1};
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::set<std::weak_ptr<WriterConnection>, std::owner_less<std::weak_ptr<WriterConnection>>> connections;
    std::thread thread;
};

} // namespace backend::server
