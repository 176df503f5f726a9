// The completion callback of one request. It takes ownership of the one response; calling it a
// second time for the same request checks. It may be copied and called later (from another
// game-thread task); the connection waits until it runs or the listeners stop.
#pragma once

#include "CoreMinimal.h"
#include "HttpServerResponse.h"

typedef TFunction<void(TUniquePtr<FHttpServerResponse>&& Response)> FHttpResultCallback;
