// The one place where a run's provider keys are cut out of what a model provider answered. It reads the answer as
// its user reads it: every text is checked after decoding (JSON escapes such as "\u004b" or "\/" resolved), so no way
// of writing a key in the answer's bytes gets past it. Model text, thinking, tool input, stream errors and error
// bodies all pass it before anything shows, stores, logs or reports them; the cut of whole keys in the answer's raw
// bytes stays for what is logged as bytes.
#pragma once

#include "CoreMinimal.h"
#include "Agent/OrvaneAIAgent.h"

class FJsonObject;

class FOrvaneAIKeyRedactor
{
public:
	/** Any run of at least this many characters of a configured key is cut, wherever in a decoded text it stands. */
	static constexpr int32 MinKeyRunLength = 12;

	enum class ERule : uint8
	{
		/** What the model wrote (text, thinking, tool input): only runs of a key; every other word stays as it is. */
		Content,
		/**
		 * A provider's error text: also every whole configured key of 4 or more characters and every token shaped
		 * like a key ("sk-..." with masked echoes, long opaque tokens of letters and digits).
		 */
		ErrorText,
	};

	explicit FOrvaneAIKeyRedactor(const FOrvaneAIAgentConfig& Config);

	/** The text with each run of a key (MinKeyRunLength characters or more) replaced by one "[REDACTED]". */
	FString Redact(const FString& Text, ERule Rule = ERule::Content) const;

	/** Every string and field name of a decoded JSON object, at any depth, redacted in place. */
	void RedactJson(const TSharedPtr<FJsonObject>& Object, ERule Rule = ERule::Content) const;

	/**
	 * Pieces of one text that arrived in parts (the deltas of a stream), redacted as their joined text: a key split
	 * across two pieces is found all the same. The pieces keep their number; joined they are Redact(joined text).
	 */
	void RedactPieces(const TArray<FString*>& Pieces) const;

	/** Whole keys as their UTF-8 bytes stand in a raw answer, for what is kept or logged before decoding. */
	void RedactRawBytes(TArray<uint8>& Bytes) const;

private:
	struct FRun
	{
		int32 Start;
		int32 End;
	};

	/** Maximal runs of Text made of windows of MinKeyRunLength characters that each stand in a key. */
	TArray<FRun> FindKeyRuns(const FString& Text) const;
	bool IsKeyWindow(uint64 Hash, const TCHAR* Window) const;
	FString RedactError(const FString& Text) const;
	TSharedPtr<FJsonValue> RedactValue(const TSharedPtr<FJsonValue>& Value, ERule Rule) const;

	/** Every configured key that is long enough to be cut (4 characters or more). */
	TArray<FString> Keys;
	/** Hashes of every window of MinKeyRunLength characters of every key. */
	TSet<uint64> WindowHashes;
	/** One bit per value of a hash's top 16 bits, set for the windows of the keys: most text is passed over on it. */
	TArray<uint64> WindowFilter;
};

/**
 * A stream decoder whose every event passes the redactor before the decoder reads it (so the decoder's own log
 * lines and state hold no key), and whose response and stream error pass it again as whole texts (a key split
 * across events is found in the joined blocks). The thinking callbacks stay those of the inner decoder.
 */
class FKeyRedactingStreamState final : public ILLMStreamState
{
public:
	FKeyRedactingStreamState(TSharedPtr<ILLMStreamState> InInner, const FOrvaneAIKeyRedactor& InRedactor);

	bool ProcessEvent(const FString& EventName, const TSharedPtr<FJsonObject>& Data, FString& OutTextDelta) override;
	TSharedPtr<FJsonObject> BuildResponseJson() const override;
	bool HasStreamError(FString& OutMessage, FString& OutCode) const override;

private:
	TSharedPtr<ILLMStreamState> Inner;
	const FOrvaneAIKeyRedactor& Redactor;
};
