// FTokenizedMessage: a message made of tokens (text, links to objects, ...) with a severity.
// ToText is the tokens' texts joined with no separator; the severity is not part of it.
#pragma once

#include "CoreMinimal.h"

namespace EMessageSeverity
{
	enum Type : uint8
	{
		Error = 1,
		PerformanceWarning = 2,
		Warning = 3,
		Info = 4,
		NumSeverities = 5,
	};
}

namespace EMessageToken
{
	enum Type
	{
		Action,
		Actor,
		AssetName,
		Documentation,
		Image,
		Object,
		Severity,
		Text,
		Tutorial,
		URL,
		EdGraph,
		DynamicText,
		AssetData,
		Fix,
	};
}

class CORE_API IMessageToken : public TSharedFromThis<IMessageToken>
{
public:
	virtual ~IMessageToken() = default;
	virtual EMessageToken::Type GetType() const = 0;
	virtual const FText& ToText() const { return CachedText; }

protected:
	FText CachedText;
};

class CORE_API FTextToken : public IMessageToken
{
public:
	static TSharedRef<FTextToken> Create(const FText& InMessage, bool bInIsSourceLinkOnLeft = true)
	{
		return MakeShareable(new FTextToken(InMessage));
	}
	EMessageToken::Type GetType() const override { return EMessageToken::Text; }

private:
	explicit FTextToken(const FText& InMessage) { CachedText = InMessage; }
};

class CORE_API FTokenizedMessage : public TSharedFromThis<FTokenizedMessage>
{
public:
	/** A message with the given severity; MessageText, when not empty, becomes its first token. */
	static TSharedRef<FTokenizedMessage> Create(EMessageSeverity::Type InSeverity, const FText& InMessageText = FText());

	TSharedRef<FTokenizedMessage> AddToken(const TSharedRef<IMessageToken>& InToken);
	TSharedRef<FTokenizedMessage> AddText(const FText& InText) { return AddToken(FTextToken::Create(InText)); }

	FText ToText() const;
	EMessageSeverity::Type GetSeverity() const { return Severity; }
	void SetSeverity(const EMessageSeverity::Type InSeverity) { Severity = InSeverity; }
	const TArray<TSharedRef<IMessageToken>>& GetMessageTokens() const { return MessageTokens; }
	void SetIdentifier(const FName& InIdentifier) { Identifier = InIdentifier; }
	FName GetIdentifier() const { return Identifier; }

	/** "Error", "Performance Warning", "Warning" or "Info". */
	static FText GetSeverityText(EMessageSeverity::Type InSeverity);

private:
	explicit FTokenizedMessage(EMessageSeverity::Type InSeverity) : Severity(InSeverity) {}

	EMessageSeverity::Type Severity;
	FName Identifier;
	TArray<TSharedRef<IMessageToken>> MessageTokens;
};
