// Cast<T>, CastChecked<T>, ExactCast<T> between objects, and to native interfaces (I-classes that name their
// U-class with DECLARE_INTERFACE_CLASS).
#pragma once

#include <type_traits>
#include "UObject/ObjectMacros.h"

class UObject;
class UClass;
template <typename T> class TObjectPtr;

namespace UE::CoreUObject::Private
{
	COREUOBJECT_API bool IsObjectA(const UObject* Object, const UClass* Class);
	COREUOBJECT_API bool IsObjectExactly(const UObject* Object, const UClass* Class);
	COREUOBJECT_API void* GetObjectInterfaceAddress(const UObject* Object, const UClass* InterfaceClass);
	[[noreturn]] COREUOBJECT_API void CastCheckedFailed(const UObject* Object, const UClass* Class);

	template <typename T, typename = void> struct TIsInterfaceType : std::false_type {};
	template <typename T> struct TIsInterfaceType<T, std::void_t<typename T::UClassType>> : std::bool_constant<!std::is_base_of_v<UObject, T>> {};
}

template <typename To, typename From>
To* Cast(From* Src)
{
	using namespace UE::CoreUObject::Private;
	if (!Src) { return nullptr; }
	const UObject* Object = Src;
	if constexpr (TIsInterfaceType<std::remove_cv_t<To>>::value)
	{
		return (To*)GetObjectInterfaceAddress(Object, To::UClassType::StaticClass());
	}
	else
	{
		return IsObjectA(Object, std::remove_cv_t<To>::StaticClass()) ? (To*)Src : nullptr;
	}
}

template <typename To, typename From>
To* Cast(const TObjectPtr<From>& Src) { return Cast<To>(Src.Get()); }

template <typename To, typename From>
To* ExactCast(From* Src)
{
	using namespace UE::CoreUObject::Private;
	return Src && IsObjectExactly(Src, std::remove_cv_t<To>::StaticClass()) ? (To*)Src : nullptr;
}

enum class ECastCheckedType : uint8 { NullAllowed, NullChecked };

template <typename To, typename From>
To* CastChecked(From* Src, ECastCheckedType CheckType = ECastCheckedType::NullChecked)
{
	if (!Src)
	{
		if (CheckType == ECastCheckedType::NullChecked) { UE::CoreUObject::Private::CastCheckedFailed(nullptr, std::remove_cv_t<To>::StaticClass()); }
		return nullptr;
	}
	To* Result = Cast<To>(Src);
	if (!Result) { UE::CoreUObject::Private::CastCheckedFailed(Src, std::remove_cv_t<To>::StaticClass()); }
	return Result;
}

template <typename To, typename From>
To* CastChecked(const TObjectPtr<From>& Src, ECastCheckedType CheckType = ECastCheckedType::NullChecked) { return CastChecked<To>(Src.Get(), CheckType); }
