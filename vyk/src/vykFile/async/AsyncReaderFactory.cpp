// The program's reader and the factory that makes it in one of its two forms, apart from the readers'
// base class, which knows neither form.

#include "vykFile/async/AsyncRead.h"

#include "vykFile/async/AsyncReadOverlapped.h"
#include "vykFile/async/AsyncReadWorker.h"
#include "vykSys/memory/Allocator.h"

namespace vyk {

namespace {

AsyncRead* g_reader = nullptr;

} // namespace

AsyncRead* AsyncRead::Global()
{
    return g_reader;
}

AsyncRead* CreateAsyncReader(bool useWorkerThread)
{
    DeleteAsyncReader();
    if (useWorkerThread)
        g_reader = new (AllocKind::VykFile) AsyncReadWorker;
    else
        g_reader = new (AllocKind::VykFile) AsyncReadOverlapped;
    return g_reader;
}

void DeleteAsyncReader()
{
    delete g_reader;
    g_reader = nullptr;
}

} // namespace vyk
