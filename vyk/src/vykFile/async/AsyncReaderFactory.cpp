// The program's reader and the factory that makes it in one of its two forms, apart from the readers'
// base class, which knows neither form.

#include "vykFile/async/AsyncRead.h"

#include "vykFile/async/AsyncReadOverlapped.h"
#include "vykFile/async/AsyncReadWorker.h"

namespace vyk {

AsyncRead* CreateAsyncReader(bool useWorkerThread)
{
    DeleteAsyncReader();
    if (useWorkerThread)
        return AsyncRead::Create<AsyncReadWorker>();
    return AsyncRead::Create<AsyncReadOverlapped>();
}

void DeleteAsyncReader()
{
    if (AsyncRead::Instance())
        AsyncRead::Destroy();
}

} // namespace vyk
