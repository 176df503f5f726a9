// check/verify abort the process (programming errors); ensure logs an error once per call site.
#pragma once

#include "HAL/Platform.h"

namespace UE::Core::Private
{
	[[noreturn]] CORE_API void CheckFailed(const char* Expr, const char* File, int Line, const char* Message);
	// Defined after FString (Containers/UnrealString.h), which formats the message.
	template <typename... Types>
	[[noreturn]] void CheckFailedf(const char* Expr, const char* File, int Line, const TCHAR* Format, Types... Args);
	CORE_API void EnsureFailed(const char* Expr, const char* File, int Line, const char* Message);
}

#define check(expr) \
	do { if (UE_UNLIKELY(!(expr))) { ::UE::Core::Private::CheckFailed(#expr, __FILE__, __LINE__, nullptr); } } while (0)
#define checkf(expr, format, ...) \
	do { if (UE_UNLIKELY(!(expr))) { ::UE::Core::Private::CheckFailedf(#expr, __FILE__, __LINE__, format, ##__VA_ARGS__); } } while (0)
#define checkSlow(expr) check(expr)
#define checkfSlow(expr, format, ...) checkf(expr, format, ##__VA_ARGS__)
#define checkNoEntry() ::UE::Core::Private::CheckFailed("Enclosing block should never be called", __FILE__, __LINE__, nullptr)
#define checkNoReentry() ((void)0)
#define unimplemented() ::UE::Core::Private::CheckFailed("Unimplemented function called", __FILE__, __LINE__, nullptr)
#define verify(expr) check(expr)
#define verifyf(expr, format, ...) checkf(expr, format, ##__VA_ARGS__)

#define UE_ENSURE_IMPL(expr, message) \
	([&]() -> bool { \
		const bool bEnsureOk = static_cast<bool>(expr); \
		if (UE_UNLIKELY(!bEnsureOk)) { \
			static bool bEnsureReported = false; \
			if (!bEnsureReported) { bEnsureReported = true; ::UE::Core::Private::EnsureFailed(#expr, __FILE__, __LINE__, message); } \
		} \
		return bEnsureOk; }())
#define ensure(expr) UE_ENSURE_IMPL(expr, nullptr)
#define ensureMsgf(expr, format, ...) UE_ENSURE_IMPL(expr, nullptr)
#define ensureAlways(expr) UE_ENSURE_IMPL(expr, nullptr)
#define ensureAlwaysMsgf(expr, format, ...) UE_ENSURE_IMPL(expr, nullptr)
