// A request or route path. Paths start with '/'; a trailing '/' is dropped (except for the root
// itself), so "/api/v1/" and "/api/v1" name the same route.
//
// Stand-in choice: paths compare without regard to case, as the engine's string maps compare them
// (ASCII case folding). A route "/api/v1/status" therefore also answers "/API/V1/Status".
#pragma once

#include "CoreMinimal.h"

struct HTTPSERVER_API FHttpPath
{
	FHttpPath() = default;
	FHttpPath(FString InPath);
	FHttpPath(const TCHAR* InPath) : FHttpPath(FString(InPath)) {}

	const FString& GetPath() const { return Path; }
	bool IsRoot() const { return Path.Len() == 1 && Path[0] == TCHAR('/'); }
	bool IsValidPath() const { return Path.Len() > 0 && Path[0] == TCHAR('/'); }
	/** The path's segments between slashes ("/a/b" gives "a", "b"). */
	int32 GetPathTokens(TArray<FString>& OutTokens) const;

	/** True when this path is OtherPath itself or lies below it on a '/' boundary ("/api/v1/x" is
	 *  below "/api/v1", "/api/v1x" is not). Every valid path lies below the root. */
	bool IsUnder(const FHttpPath& OtherPath) const;
	/** Drops OtherPath from the front when this path lies under it: the rest is "" for the path itself
	 *  and starts with '/' otherwise ("/api/v1/x" relative to "/api/v1" is "/x"). Returns whether it did. */
	bool MakeRelative(const FHttpPath& OtherPath);

	bool operator==(const FHttpPath& Other) const { return Path == Other.Path; }
	bool operator!=(const FHttpPath& Other) const { return !(*this == Other); }

private:
	FString Path;
};
