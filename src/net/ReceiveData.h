#pragma once
// A decoded message on its way to the main thread. Records come from one process-wide pool
// shared by every connection; their byte arrays keep their capacity, so a warm connection
// decodes without allocating.
#include <cstdint>

#include "src/net/FrameFormat.h"

namespace zorvan {

struct ReceiveData {
    Bytes data;
    int32_t MsgId = 0;
    int32_t ConnectionVersion = 0;

    // A pooled record, or a new one when the pool is empty. Any thread.
    static ReceiveData* GetOne();
    // Clears the fields and puts the record back. Any thread.
    void Return();
};

}  // namespace zorvan
