// A route handler. It runs on the game thread and returns true when it will answer through the
// callback (now or in a later game-thread task). A handler that returns false without having
// answered gets status 500 for its request.
//
// Besides the delegate factories (CreateLambda, CreateRaw, CreateSP, ...), a handler can be made
// straight from a lambda.
#pragma once

#include "CoreMinimal.h"
#include "HttpResultCallback.h"

struct FHttpServerRequest;

class FHttpRequestHandler : public TDelegate<bool(const FHttpServerRequest&, const FHttpResultCallback&)>
{
	using Super = TDelegate<bool(const FHttpServerRequest&, const FHttpResultCallback&)>;

public:
	FHttpRequestHandler() = default;
	FHttpRequestHandler(std::nullptr_t) {}
	FHttpRequestHandler(const Super& Delegate) : Super(Delegate) {}
	FHttpRequestHandler(Super&& Delegate) : Super(MoveTemp(Delegate)) {}

	template <typename FunctorType, typename = std::enable_if_t<
		!std::is_base_of_v<Super, std::decay_t<FunctorType>> &&
		std::is_invocable_r_v<bool, std::decay_t<FunctorType>&, const FHttpServerRequest&, const FHttpResultCallback&>>>
	FHttpRequestHandler(FunctorType&& Functor) : Super(Super::CreateLambda(Forward<FunctorType>(Functor))) {}
};
