// FText: display text with the namespace and key it was made with (no localisation happens here).
#pragma once

#include "Containers/UnrealString.h"
#include "Templates/SharedPointer.h"
#include "Templates/Tuple.h"

class CORE_API FText
{
public:
	FText() = default;

	static FText FromString(const FString& S) { FText T; T.Source = MakeShared<FString>(S); return T; }
	static FText FromString(FString&& S) { FText T; T.Source = MakeShared<FString>(MoveTemp(S)); return T; }
	static FText AsCultureInvariant(const FString& S) { return FromString(S); }
	static FText FromName(const class FName& Name);
	static FText AsLocalizable_Advanced(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* Source);
	static FText AsNumber(int32 Value) { return FromString(FString::FromInt(Value)); }
	static FText AsNumber(int64 Value);
	static FText AsNumber(double Value);
	static const FText& GetEmpty();
	/** Replaces {0}, {1}, ... with the arguments' text. */
	static FText Format(const FText& Pattern, const TArray<FText>& Args);
	template <typename... Types>
	static FText Format(const FText& Pattern, const Types&... Args) { return Format(Pattern, TArray<FText>{ FText(Args)... }); }
	/** Replaces {Name} with the named arguments' text. */
	static FText FormatNamed(const FText& Pattern, const TArray<TPair<FString, FText>>& Args);
	template <typename... Types>
	static FText FormatNamed(const FText& Pattern, Types&&... Args);
	static FText Join(const FText& Delimiter, const TArray<FText>& Parts);

	const FString& ToString() const;
	bool IsEmpty() const { return ToString().IsEmpty(); }
	bool IsEmptyOrWhitespace() const { return ToString().TrimStartAndEnd().IsEmpty(); }
	bool EqualTo(const FText& Other) const { return ToString().Equals(Other.ToString()); }
	bool IdenticalTo(const FText& Other) const { return Source == Other.Source; }
	int32 CompareTo(const FText& Other) const { return ToString().Compare(Other.ToString()); }
	FText ToUpper() const { return FromString(ToString().ToUpper()); }
	FText ToLower() const { return FromString(ToString().ToLower()); }

private:
	friend class FTextInspector;
	TSharedPtr<FString> Source;
	FString Namespace;
	FString Key;
};

template <typename... Types>
FText FText::FormatNamed(const FText& Pattern, Types&&... Args)
{
	static_assert(sizeof...(Types) % 2 == 0, "FormatNamed takes name/value pairs");
	TArray<FString> Flat;
	TArray<FText> Values;
	bool bName = true;
	auto Push = [&](const auto& Arg)
	{
		if (bName) { Flat.Add(FString(Arg)); } else { Values.Add(FText(Arg)); }
		bName = !bName;
	};
	(Push(Args), ...);
	TArray<TPair<FString, FText>> Pairs;
	for (int32 i = 0; i < Flat.Num(); ++i) { Pairs.Add(TPair<FString, FText>(Flat[i], Values[i])); }
	return FormatNamed(Pattern, Pairs);
}

class CORE_API FTextInspector
{
public:
	static FString GetNamespace(const FText& Text) { return Text.Namespace; }
	static FString GetKey(const FText& Text) { return Text.Key; }
	static const FString* GetSourceString(const FText& Text) { return Text.Source.Get(); }
};

#define LOCTEXT(InKey, InTextLiteral) FText::AsLocalizable_Advanced(TEXT(LOCTEXT_NAMESPACE), TEXT(InKey), TEXT(InTextLiteral))
#define NSLOCTEXT(InNamespace, InKey, InTextLiteral) FText::AsLocalizable_Advanced(TEXT(InNamespace), TEXT(InKey), TEXT(InTextLiteral))
#define INVTEXT(InTextLiteral) FText::AsCultureInvariant(TEXT(InTextLiteral))

class FFormatNamedArguments : public TArray<TPair<FString, FText>>
{
public:
	void Add(const FString& Name, const FText& Value) { TArray<TPair<FString, FText>>::Add(TPair<FString, FText>(Name, Value)); }
};
typedef TArray<FText> FFormatOrderedArguments;
