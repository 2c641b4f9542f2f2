/*
 * Stores the address and callbacks for a client and lends them to DispatchMessages for each drain.
 */
#include "src/net/NetClientBase.h"

#include <fmt/format.h>

namespace zorvan {

void NetClientBase::SetReceiveInvoke(Callback call) {
    dataReceiveInvoke = call ? std::make_shared<const Callback>(std::move(call)) : nullptr;
}

void NetClientBase::ChangeAddrPort(std::string addr, int port) {
    Addr = std::move(addr);
    Port = port;
}

std::string NetClientBase::GetNetUrl() const { return fmt::format("{0}:{1}", Addr, Port); }

void NetClientBase::SetHandler(int msgId, Handler handler) {
    invokeFuncPool[msgId] = std::make_shared<const Handler>(std::move(handler));
}

void NetClientBase::Dispatch(MessageQueue& queue, int version, std::atomic<int>& heartBeatNoReply) const {
    // The handler map goes by reference, so an id registered by one handler already applies to the
    // next record of the same call.
    DispatchMessages(queue, version, {invokeFuncPool, dataReceiveInvoke, heartBeatNoReply, unregisteredHandler});
}

}  // namespace zorvan
