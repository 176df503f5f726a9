// Single-cast and multicast delegates. ExecuteIfBound reports whether it ran; Execute on an unbound
// delegate checks. SP and UObject bindings are skipped once their object is gone; Raw and Lambda
// bindings have no liveness. Removing a binding during Broadcast is safe.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <vector>
#include "CoreTypes.h"
#include "Templates/SharedPointer.h"
#include "Templates/Function.h"

class CORE_API FDelegateHandle
{
public:
	enum EGenerateNewHandleType { GenerateNewHandle };
	FDelegateHandle() = default;
	explicit FDelegateHandle(EGenerateNewHandleType);
	bool IsValid() const { return ID != 0; }
	void Reset() { ID = 0; }
	bool operator==(const FDelegateHandle& Other) const { return ID == Other.ID; }
	bool operator!=(const FDelegateHandle& Other) const { return ID != Other.ID; }
	friend uint32 GetTypeHash(const FDelegateHandle& H) { return GetTypeHash(H.ID); }
private:
	uint64 ID = 0;
};

namespace UE::Core::Private
{
	// Set by the object system: answers whether a UObject pointer is still alive.
	CORE_API extern bool (*GIsObjectAliveHook)(const void* Object);
	inline bool IsObjectAlive(const void* Object) { return Object && (!GIsObjectAliveHook || GIsObjectAliveHook(Object)); }

	template <typename Ret, typename... Params>
	struct TDelegateBinding
	{
		std::function<Ret(Params...)> Call;
		std::function<bool()> IsAlive;       // empty = always alive
		const void* Object = nullptr;         // bound object, for RemoveAll / IsBoundToObject
		FDelegateHandle Handle{ FDelegateHandle::GenerateNewHandle };
		std::atomic<bool> bRemoved{ false };
		bool Alive() const { return !IsAlive || IsAlive(); }
	};

	template <typename ObjectType, typename MethodType, typename... Payload>
	auto BindMethod(ObjectType* Object, MethodType Method, Payload... Vars)
	{
		return [Object, Method, Vars...](auto&&... Args) { return (Object->*Method)(Forward<decltype(Args)>(Args)..., Vars...); };
	}
}

template <typename FuncType> class TDelegate;
template <typename FuncType> class TMulticastDelegate;

template <typename Ret, typename... Params>
class TDelegate<Ret(Params...)>
{
	using FBinding = UE::Core::Private::TDelegateBinding<Ret, Params...>;
public:
	TDelegate() = default;
	TDelegate(std::nullptr_t) {}

	template <typename F, typename... Payload>
	static TDelegate CreateLambda(F&& Func, Payload... Vars)
	{
		return Make([Func = Forward<F>(Func), Vars...](Params... Args) mutable -> Ret { return Func(Forward<Params>(Args)..., Vars...); }, nullptr, nullptr);
	}
	template <typename ObjectType, typename F, typename... Payload>
	static TDelegate CreateWeakLambda(ObjectType* Object, F&& Func, Payload... Vars)
	{
		return Make([Func = Forward<F>(Func), Vars...](Params... Args) mutable -> Ret { return Func(Forward<Params>(Args)..., Vars...); },
			[Object]() { return UE::Core::Private::IsObjectAlive(Object); }, Object);
	}
	template <typename FuncPtr, typename... Payload>
	static TDelegate CreateStatic(FuncPtr Func, Payload... Vars)
	{
		return Make([Func, Vars...](Params... Args) -> Ret { return Func(Forward<Params>(Args)..., Vars...); }, nullptr, nullptr);
	}
	template <typename ObjectType, typename MethodType, typename... Payload>
	static TDelegate CreateRaw(ObjectType* Object, MethodType Method, Payload... Vars)
	{
		return Make([Object, Method, Vars...](Params... Args) -> Ret { return (Object->*Method)(Forward<Params>(Args)..., Vars...); }, nullptr, Object);
	}
	template <typename ObjectType, typename MethodType, typename... Payload>
	static TDelegate CreateSP(const TSharedPtr<ObjectType>& Object, MethodType Method, Payload... Vars)
	{
		TWeakPtr<ObjectType> Weak(Object);
		return Make([Weak, Method, Vars...](Params... Args) -> Ret
			{
				TSharedPtr<ObjectType> Pinned = Weak.Pin();
				return (Pinned.Get()->*Method)(Forward<Params>(Args)..., Vars...);
			},
			[Weak]() { return Weak.IsValid(); }, Object.Get());
	}
	template <typename ObjectType, typename MethodType, typename... Payload>
	static TDelegate CreateSP(const TSharedRef<ObjectType>& Object, MethodType Method, Payload... Vars) { return CreateSP(TSharedPtr<ObjectType>(Object), Method, Vars...); }
	template <typename ObjectType, typename MethodType, typename... Payload>
	static TDelegate CreateSP(ObjectType* Object, MethodType Method, Payload... Vars) { return CreateSP(TSharedPtr<ObjectType>(StaticCastSharedRef<ObjectType>(Object->AsShared())), Method, Vars...); }
	template <typename ObjectType, typename F, typename... Payload>
	static TDelegate CreateSPLambda(const TSharedPtr<ObjectType>& Object, F&& Func, Payload... Vars)
	{
		TWeakPtr<ObjectType> Weak(Object);
		return Make([Func = Forward<F>(Func), Vars...](Params... Args) mutable -> Ret { return Func(Forward<Params>(Args)..., Vars...); },
			[Weak]() { return Weak.IsValid(); }, Object.Get());
	}
	template <typename ObjectType, typename F, typename... Payload>
	static TDelegate CreateSPLambda(const TSharedRef<ObjectType>& Object, F&& Func, Payload... Vars) { return CreateSPLambda(TSharedPtr<ObjectType>(Object), Forward<F>(Func), Vars...); }
	template <typename ObjectType, typename F, typename... Payload>
	static TDelegate CreateSPLambda(ObjectType* Object, F&& Func, Payload... Vars) { return CreateSPLambda(TSharedPtr<ObjectType>(StaticCastSharedRef<ObjectType>(Object->AsShared())), Forward<F>(Func), Vars...); }
	template <typename ObjectType, typename MethodType, typename... Payload>
	static TDelegate CreateUObject(ObjectType* Object, MethodType Method, Payload... Vars)
	{
		return Make([Object, Method, Vars...](Params... Args) -> Ret { return (const_cast<std::remove_const_t<ObjectType>*>(Object)->*Method)(Forward<Params>(Args)..., Vars...); },
			[Object]() { return UE::Core::Private::IsObjectAlive(Object); }, Object);
	}
	template <typename ObjectType>
	static TDelegate CreateUFunction(ObjectType* Object, const class FName& FunctionName);

	template <typename F, typename... Payload> void BindLambda(F&& Func, Payload... Vars) { *this = CreateLambda(Forward<F>(Func), Vars...); }
	template <typename O, typename F, typename... Payload> void BindWeakLambda(O* Object, F&& Func, Payload... Vars) { *this = CreateWeakLambda(Object, Forward<F>(Func), Vars...); }
	template <typename F, typename... Payload> void BindStatic(F Func, Payload... Vars) { *this = CreateStatic(Func, Vars...); }
	template <typename O, typename M, typename... Payload> void BindRaw(O* Object, M Method, Payload... Vars) { *this = CreateRaw(Object, Method, Vars...); }
	template <typename O, typename M, typename... Payload> void BindSP(const O& Object, M Method, Payload... Vars) { *this = CreateSP(Object, Method, Vars...); }
	template <typename O, typename F, typename... Payload> void BindSPLambda(const O& Object, F&& Func, Payload... Vars) { *this = CreateSPLambda(Object, Forward<F>(Func), Vars...); }
	template <typename O, typename M, typename... Payload> void BindUObject(O* Object, M Method, Payload... Vars) { *this = CreateUObject(Object, Method, Vars...); }

	bool IsBound() const { return Binding && Binding->Alive(); }
	bool IsBoundToObject(const void* Object) const { return Binding && Binding->Object == Object; }
	void Unbind() { Binding.reset(); }
	FDelegateHandle GetHandle() const { return Binding ? Binding->Handle : FDelegateHandle(); }
	const void* GetObjectForRemoval() const { return Binding ? Binding->Object : nullptr; }

	Ret Execute(Params... Args) const
	{
		checkf(IsBound(), TEXT("Execute called on an unbound delegate"));
		std::shared_ptr<FBinding> Keep = Binding; // the call may rebind this delegate
		return Keep->Call(Forward<Params>(Args)...);
	}
	template <typename R = Ret>
	std::enable_if_t<std::is_void_v<R>, bool> ExecuteIfBound(Params... Args) const
	{
		if (!IsBound()) { return false; }
		std::shared_ptr<FBinding> Keep = Binding;
		Keep->Call(Forward<Params>(Args)...);
		return true;
	}

	// Used by TMulticastDelegate.
	const std::shared_ptr<FBinding>& GetBinding() const { return Binding; }

private:
	std::shared_ptr<FBinding> Binding;

	template <typename CallType>
	static TDelegate Make(CallType&& Call, std::function<bool()> IsAlive, const void* Object)
	{
		TDelegate D;
		D.Binding = std::make_shared<FBinding>();
		D.Binding->Call = Forward<CallType>(Call);
		D.Binding->IsAlive = MoveTemp(IsAlive);
		D.Binding->Object = Object;
		return D;
	}
};

template <typename... Params>
class TMulticastDelegate<void(Params...)>
{
	using FSingle = TDelegate<void(Params...)>;
	using FBinding = UE::Core::Private::TDelegateBinding<void, Params...>;
public:
	typedef FSingle FDelegate;

	FDelegateHandle Add(const FSingle& Delegate)
	{
		if (!Delegate.GetBinding()) { return FDelegateHandle(); }
		Bindings.push_back(Delegate.GetBinding());
		return Delegate.GetHandle();
	}
	template <typename F, typename... Payload> FDelegateHandle AddLambda(F&& Func, Payload... Vars) { return Add(FSingle::CreateLambda(Forward<F>(Func), Vars...)); }
	template <typename O, typename F, typename... Payload> FDelegateHandle AddWeakLambda(O* Object, F&& Func, Payload... Vars) { return Add(FSingle::CreateWeakLambda(Object, Forward<F>(Func), Vars...)); }
	template <typename F, typename... Payload> FDelegateHandle AddStatic(F Func, Payload... Vars) { return Add(FSingle::CreateStatic(Func, Vars...)); }
	template <typename O, typename M, typename... Payload> FDelegateHandle AddRaw(O* Object, M Method, Payload... Vars) { return Add(FSingle::CreateRaw(Object, Method, Vars...)); }
	template <typename O, typename M, typename... Payload> FDelegateHandle AddSP(const O& Object, M Method, Payload... Vars) { return Add(FSingle::CreateSP(Object, Method, Vars...)); }
	template <typename O, typename F, typename... Payload> FDelegateHandle AddSPLambda(const O& Object, F&& Func, Payload... Vars) { return Add(FSingle::CreateSPLambda(Object, Forward<F>(Func), Vars...)); }
	template <typename O, typename M, typename... Payload> FDelegateHandle AddUObject(O* Object, M Method, Payload... Vars) { return Add(FSingle::CreateUObject(Object, Method, Vars...)); }

	bool Remove(FDelegateHandle Handle)
	{
		for (auto It = Bindings.begin(); It != Bindings.end(); ++It)
		{
			if ((*It)->Handle == Handle) { (*It)->bRemoved = true; Bindings.erase(It); return true; }
		}
		return false;
	}
	int32 RemoveAll(const void* Object)
	{
		int32 Removed = 0;
		for (auto It = Bindings.begin(); It != Bindings.end();)
		{
			if ((*It)->Object == Object) { (*It)->bRemoved = true; It = Bindings.erase(It); ++Removed; } else { ++It; }
		}
		return Removed;
	}
	void Clear() { for (auto& B : Bindings) { B->bRemoved = true; } Bindings.clear(); }
	bool IsBound() const { for (const auto& B : Bindings) { if (B->Alive()) { return true; } } return false; }
	bool IsBoundToObject(const void* Object) const { for (const auto& B : Bindings) { if (B->Object == Object) { return true; } } return false; }
	int32 NumBindings() const { return (int32)Bindings.size(); }

	// Calls the bindings as they stand when the broadcast starts, each kept alive through its call (a call may add or
	// remove bindings). A single binding, the common case, is held without copying the list: every Modify broadcasts.
	void Broadcast(Params... Args) const
	{
		if (Bindings.empty())
		{
			return;
		}
		if (Bindings.size() == 1)
		{
			const std::shared_ptr<FBinding> Only = Bindings.front();
			if (!Only->bRemoved && Only->Alive()) { Only->Call(Args...); }
			return;
		}
		const std::vector<std::shared_ptr<FBinding>> Snapshot = Bindings;
		for (const auto& B : Snapshot)
		{
			if (!B->bRemoved && B->Alive()) { B->Call(Args...); }
		}
	}

private:
	std::vector<std::shared_ptr<FBinding>> Bindings;
};

#define FUNC_DECLARE_DELEGATE(Name, Ret, ...) typedef TDelegate<Ret(__VA_ARGS__)> Name;
#define FUNC_DECLARE_MULTICAST_DELEGATE(Name, Ret, ...) typedef TMulticastDelegate<Ret(__VA_ARGS__)> Name;

#define DECLARE_DELEGATE(Name) FUNC_DECLARE_DELEGATE(Name, void)
#define DECLARE_DELEGATE_OneParam(Name, P1) FUNC_DECLARE_DELEGATE(Name, void, P1)
#define DECLARE_DELEGATE_TwoParams(Name, P1, P2) FUNC_DECLARE_DELEGATE(Name, void, P1, P2)
#define DECLARE_DELEGATE_ThreeParams(Name, P1, P2, P3) FUNC_DECLARE_DELEGATE(Name, void, P1, P2, P3)
#define DECLARE_DELEGATE_FourParams(Name, P1, P2, P3, P4) FUNC_DECLARE_DELEGATE(Name, void, P1, P2, P3, P4)
#define DECLARE_DELEGATE_FiveParams(Name, P1, P2, P3, P4, P5) FUNC_DECLARE_DELEGATE(Name, void, P1, P2, P3, P4, P5)
#define DECLARE_DELEGATE_SixParams(Name, P1, P2, P3, P4, P5, P6) FUNC_DECLARE_DELEGATE(Name, void, P1, P2, P3, P4, P5, P6)
#define DECLARE_DELEGATE_RetVal(Ret, Name) FUNC_DECLARE_DELEGATE(Name, Ret)
#define DECLARE_DELEGATE_RetVal_OneParam(Ret, Name, P1) FUNC_DECLARE_DELEGATE(Name, Ret, P1)
#define DECLARE_DELEGATE_RetVal_TwoParams(Ret, Name, P1, P2) FUNC_DECLARE_DELEGATE(Name, Ret, P1, P2)
#define DECLARE_DELEGATE_RetVal_ThreeParams(Ret, Name, P1, P2, P3) FUNC_DECLARE_DELEGATE(Name, Ret, P1, P2, P3)
#define DECLARE_DELEGATE_RetVal_FourParams(Ret, Name, P1, P2, P3, P4) FUNC_DECLARE_DELEGATE(Name, Ret, P1, P2, P3, P4)
#define DECLARE_MULTICAST_DELEGATE(Name) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void)
#define DECLARE_MULTICAST_DELEGATE_OneParam(Name, P1) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1)
#define DECLARE_MULTICAST_DELEGATE_TwoParams(Name, P1, P2) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1, P2)
#define DECLARE_MULTICAST_DELEGATE_ThreeParams(Name, P1, P2, P3) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1, P2, P3)
#define DECLARE_MULTICAST_DELEGATE_FourParams(Name, P1, P2, P3, P4) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1, P2, P3, P4)
#define DECLARE_MULTICAST_DELEGATE_FiveParams(Name, P1, P2, P3, P4, P5) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1, P2, P3, P4, P5)
#define DECLARE_EVENT(Owner, Name) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void)
#define DECLARE_EVENT_OneParam(Owner, Name, P1) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1)
#define DECLARE_EVENT_TwoParams(Owner, Name, P1, P2) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1, P2)
#define DECLARE_TS_MULTICAST_DELEGATE_OneParam(Name, P1) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, P1)

// Dynamic delegates carry parameter names; without a header tool they are ordinary delegates.
#define DECLARE_DYNAMIC_DELEGATE(Name) FUNC_DECLARE_DELEGATE(Name, void)
#define DECLARE_DYNAMIC_DELEGATE_OneParam(Name, T1, N1) FUNC_DECLARE_DELEGATE(Name, void, T1)
#define DECLARE_DYNAMIC_DELEGATE_TwoParams(Name, T1, N1, T2, N2) FUNC_DECLARE_DELEGATE(Name, void, T1, T2)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE(Name) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(Name, T1, N1) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, T1)
#define DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(Name, T1, N1, T2, N2) FUNC_DECLARE_MULTICAST_DELEGATE(Name, void, T1, T2)

#define FSimpleDelegate_Defined 1
DECLARE_DELEGATE(FSimpleDelegate);
DECLARE_MULTICAST_DELEGATE(FSimpleMulticastDelegate);
