// TAttribute: a widget value that is either a fixed value or a getter evaluated on every read.
// Header: choose (the engine keeps it in Core; the stand-in keeps it with the headless UI that reads it).
#pragma once

#include <type_traits>
#include "CoreMinimal.h"
#include "Delegates/Delegate.h"

template <typename ObjectType>
class TAttribute
{
public:
	typedef TDelegate<ObjectType()> FGetter;

	TAttribute() = default;
	template <typename OtherType, typename = std::enable_if_t<std::is_constructible_v<ObjectType, const OtherType&> && !std::is_same_v<std::decay_t<OtherType>, FGetter>
		&& !std::is_same_v<std::decay_t<OtherType>, TAttribute>>>
	TAttribute(const OtherType& InValue) : Value(InValue), bIsSet(true) {}
	TAttribute(const FGetter& InGetter) : Getter(InGetter), bIsSet(true) {}

	static TAttribute Create(const FGetter& InGetter) { return TAttribute(InGetter); }
	template <typename F>
	static TAttribute CreateLambda(F&& Func) { return TAttribute(FGetter::CreateLambda(Forward<F>(Func))); }
	template <typename UserClass, typename MethodType>
	static TAttribute CreateSP(UserClass* Object, MethodType Method) { return TAttribute(FGetter::CreateSP(Object, Method)); }
	template <typename UserClass, typename MethodType>
	static TAttribute CreateRaw(UserClass* Object, MethodType Method) { return TAttribute(FGetter::CreateRaw(Object, Method)); }

	/** The value now: the getter's answer when one is bound, else the stored value. */
	const ObjectType& Get() const
	{
		if (Getter.IsBound())
		{
			Value = Getter.Execute();
		}
		return Value;
	}
	ObjectType Get(const ObjectType& DefaultValue) const { return bIsSet ? Get() : DefaultValue; }

	void Set(const ObjectType& InValue) { Getter.Unbind(); Value = InValue; bIsSet = true; }
	void Bind(const FGetter& InGetter) { Getter = InGetter; bIsSet = true; }
	template <typename F>
	void BindLambda(F&& Func) { Bind(FGetter::CreateLambda(Forward<F>(Func))); }
	template <typename UserClass, typename MethodType>
	void BindRaw(UserClass* Object, MethodType Method) { Bind(FGetter::CreateRaw(Object, Method)); }
	template <typename UserClass, typename MethodType>
	void BindSP(UserClass* Object, MethodType Method) { Bind(FGetter::CreateSP(Object, Method)); }

	bool IsSet() const { return bIsSet; }
	bool IsBound() const { return Getter.IsBound(); }
	const FGetter& GetBinding() const { return Getter; }

	bool IdenticalTo(const TAttribute& Other) const
	{
		return bIsSet == Other.bIsSet && !IsBound() && !Other.IsBound() && Value == Other.Value;
	}

private:
	mutable ObjectType Value = ObjectType();
	FGetter Getter;
	bool bIsSet = false;
};

template <typename T>
TAttribute<T> MakeAttributeLambda(auto&& Func) { return TAttribute<T>::CreateLambda(Forward<decltype(Func)>(Func)); }
