// TFunction (copyable) and TUniqueFunction (move-only) callables. Calling an empty one checks.
#pragma once

#include <functional>
#include <memory>
#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

template <typename FuncType> class TFunction;
template <typename FuncType> class TUniqueFunction;
template <typename FuncType> class TFunctionRef;

template <typename Ret, typename... Params>
class TFunction<Ret(Params...)>
{
public:
	TFunction() = default;
	TFunction(std::nullptr_t) {}
	template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TFunction> && std::is_invocable_r_v<Ret, F&, Params...>>>
	TFunction(F&& Func) : Callable(Forward<F>(Func)) {}
	Ret operator()(Params... Args) const { check(Callable); return Callable(Forward<Params>(Args)...); }
	bool IsSet() const { return static_cast<bool>(Callable); }
	explicit operator bool() const { return IsSet(); }
	void Reset() { Callable = nullptr; }
	bool operator==(std::nullptr_t) const { return !IsSet(); }
private:
	std::function<Ret(Params...)> Callable;
};

template <typename Ret, typename... Params>
class TUniqueFunction<Ret(Params...)>
{
	struct ICallable { virtual ~ICallable() = default; virtual Ret Call(Params... Args) = 0; };
	template <typename F>
	struct TCallable final : ICallable
	{
		F Func;
		explicit TCallable(F&& InFunc) : Func(MoveTemp(InFunc)) {}
		explicit TCallable(const F& InFunc) : Func(InFunc) {}
		Ret Call(Params... Args) override { return Func(Forward<Params>(Args)...); }
	};
public:
	TUniqueFunction() = default;
	TUniqueFunction(std::nullptr_t) {}
	template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TUniqueFunction> && std::is_invocable_r_v<Ret, std::decay_t<F>&, Params...>>>
	TUniqueFunction(F&& Func) : Callable(new TCallable<std::decay_t<F>>(Forward<F>(Func))) {}
	TUniqueFunction(TUniqueFunction&&) noexcept = default;
	TUniqueFunction& operator=(TUniqueFunction&&) noexcept = default;
	Ret operator()(Params... Args) const { check(Callable); return Callable->Call(Forward<Params>(Args)...); }
	bool IsSet() const { return Callable != nullptr; }
	explicit operator bool() const { return IsSet(); }
	void Reset() { Callable.reset(); }
private:
	std::unique_ptr<ICallable> Callable;
};

template <typename Ret, typename... Params>
class TFunctionRef<Ret(Params...)>
{
public:
	template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TFunctionRef> && std::is_invocable_r_v<Ret, F&, Params...>>>
	TFunctionRef(F&& Func) : Object((void*)&Func), Invoker([](void* Obj, Params... Args) -> Ret { return (*(std::remove_reference_t<F>*)Obj)(Forward<Params>(Args)...); }) {}
	Ret operator()(Params... Args) const { return Invoker(Object, Forward<Params>(Args)...); }
private:
	void* Object;
	Ret (*Invoker)(void*, Params...);
};
