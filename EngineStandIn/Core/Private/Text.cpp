#include "Internationalization/Text.h"
#include "UObject/NameTypes.h"

namespace
{
	const FString EmptyString;
}

FText FText::FromName(const FName& Name) { return FromString(Name.ToString()); }

FText FText::AsLocalizable_Advanced(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* Source)
{
	FText T = FromString(FString(Source));
	T.Namespace = Namespace;
	T.Key = Key;
	return T;
}

FText FText::AsNumber(int64 Value) { return FromString(LexToString(Value)); }
FText FText::AsNumber(double Value) { return FromString(FString::SanitizeFloat(Value, 0)); }

const FText& FText::GetEmpty()
{
	static const FText Empty;
	return Empty;
}

const FString& FText::ToString() const { return Source ? *Source : EmptyString; }

FText FText::Format(const FText& Pattern, const TArray<FText>& Args)
{
	FString Out = Pattern.ToString();
	for (int32 i = 0; i < Args.Num(); ++i)
	{
		Out.ReplaceInline(*FString::Printf(TEXT("{%d}"), i), *Args[i].ToString(), ESearchCase::CaseSensitive);
	}
	return FromString(MoveTemp(Out));
}

FText FText::FormatNamed(const FText& Pattern, const TArray<TPair<FString, FText>>& Args)
{
	FString Out = Pattern.ToString();
	for (const TPair<FString, FText>& Arg : Args)
	{
		Out.ReplaceInline(*(TEXT("{") + Arg.Key + TEXT("}")), *Arg.Value.ToString(), ESearchCase::CaseSensitive);
	}
	return FromString(MoveTemp(Out));
}

FText FText::Join(const FText& Delimiter, const TArray<FText>& Parts)
{
	FString Out;
	for (int32 i = 0; i < Parts.Num(); ++i)
	{
		if (i > 0) { Out += Delimiter.ToString(); }
		Out += Parts[i].ToString();
	}
	return FromString(MoveTemp(Out));
}
