#include "HttpPath.h"
#include "HttpServerConstants.h"

FHttpPath::FHttpPath(FString InPath)
	: Path(MoveTemp(InPath))
{
	if (Path.Len() > 1 && Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
	{
		Path.LeftChopInline(1);
	}
}

int32 FHttpPath::GetPathTokens(TArray<FString>& OutTokens) const
{
	return Path.ParseIntoArray(OutTokens, TEXT("/"), true);
}

bool FHttpPath::IsUnder(const FHttpPath& OtherPath) const
{
	if (!IsValidPath() || !OtherPath.IsValidPath())
	{
		return false;
	}
	if (OtherPath.IsRoot())
	{
		return true;
	}
	const FString& Other = OtherPath.GetPath();
	if (!Path.StartsWith(Other, ESearchCase::IgnoreCase))
	{
		return false;
	}
	return Path.Len() == Other.Len() || Path[Other.Len()] == TCHAR('/');
}

bool FHttpPath::MakeRelative(const FHttpPath& OtherPath)
{
	if (!IsUnder(OtherPath))
	{
		return false;
	}
	// Below the root the rest is the whole path; the root itself leaves nothing.
	const int32 Consumed = OtherPath.IsRoot() ? (IsRoot() ? 1 : 0) : OtherPath.GetPath().Len();
	Path.RightChopInline(Consumed);
	return true;
}

namespace UE::HttpServer
{
	namespace
	{
		struct FVerbName
		{
			EHttpServerRequestVerbs Verb;
			const TCHAR* Name;
		};
		const FVerbName VerbNames[] = {
			{ EHttpServerRequestVerbs::VERB_GET, TEXT("GET") },
			{ EHttpServerRequestVerbs::VERB_POST, TEXT("POST") },
			{ EHttpServerRequestVerbs::VERB_PUT, TEXT("PUT") },
			{ EHttpServerRequestVerbs::VERB_PATCH, TEXT("PATCH") },
			{ EHttpServerRequestVerbs::VERB_DELETE, TEXT("DELETE") },
			{ EHttpServerRequestVerbs::VERB_OPTIONS, TEXT("OPTIONS") },
		};
	}

	EHttpServerRequestVerbs VerbFromString(const FString& Verb)
	{
		for (const FVerbName& Entry : VerbNames)
		{
			if (Verb.Equals(Entry.Name, ESearchCase::IgnoreCase)) { return Entry.Verb; }
		}
		return EHttpServerRequestVerbs::VERB_NONE;
	}

	FString VerbToString(EHttpServerRequestVerbs Verb)
	{
		for (const FVerbName& Entry : VerbNames)
		{
			if (Verb == Entry.Verb) { return Entry.Name; }
		}
		return TEXT("NONE");
	}
}
