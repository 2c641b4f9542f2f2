#pragma once
// What the TCP and KCP clients share: the server address, the handlers by message id and
// the callbacks the game logic sets. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "src/net/MessageQueue.h"

namespace zorvan {

class NetClientBase {
public:
    using Handler = MessageHandler;
    using Callback = std::function<void()>;

    // Called on the main thread before each message is dispatched.
    void SetReceiveInvoke(Callback call);
    // Receives messages of ids without a handler instead of the warning.
    void SetUnregisteredHandler(UnregisteredHandler handler) { unregisteredHandler = std::move(handler); }
    // For the next connect.
    void ChangeAddrPort(std::string addr, int port);
    const std::string& GetNetAddr() const { return Addr; }
    int GetNetPort() const { return Port; }
    // "{0}:{1}" with address and port.
    std::string GetNetUrl() const;

protected:
    NetClientBase(std::string addr, int port) : Addr(std::move(addr)), Port(port) {}
    ~NetClientBase() = default;

    // Replaces the handler of msgId; an empty handler swallows the id silently.
    void SetHandler(int msgId, Handler handler);
    void Dispatch(MessageQueue& queue, int version, std::atomic<int>& heartBeatNoReply) const;

    std::string Addr;
    int Port = 0;
    Callback disEvent;

private:
    std::shared_ptr<const Callback> dataReceiveInvoke;
    MessageHandlers invokeFuncPool;
    UnregisteredHandler unregisteredHandler;
};

}  // namespace zorvan
