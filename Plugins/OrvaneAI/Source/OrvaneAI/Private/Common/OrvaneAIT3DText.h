// Keys and values of T3D text (the editor's copy/paste text of graph nodes) and of property text, read as the
// engine's importer reads them: one line at a time, "Begin Object" attributes, property lines "Name=Value" or
// "Name(Index)=Value" with blanks allowed around "=", "CustomProperties <Kind> <Body>" lines; values bare (up to
// the next top-level comma or closing parenthesis, quoted and parenthesised parts included), double-quoted with
// backslash escapes, parenthesised lists of keyed or positional members at any depth, and text macros such as
// NSLOCTEXT(...). Every check of T3D or property text and every reader of it in the import pipeline uses this one
// tokenizer, so no check sees a text differently from the code that uses it.
#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"

namespace OrvaneAIT3DText
{
	enum class EValueKind : uint8
	{
		Bare,
		Quoted,
		List,
		Call,
	};

	struct FMember;

	struct FValue
	{
		EValueKind Kind = EValueKind::Bare;
		/** Bare: the token as written, blanks at its end dropped. Quoted: the text with its escapes resolved. Call: the macro's name. */
		FString Text;
		/** List members or call arguments, in order. */
		TArray<FMember> Members;

		/** A keyed member of a list (key without case), or null. */
		const FValue* Find(const TCHAR* Key) const;
		/** The value as a plain text: a quoted string unescaped, a bare token as written; empty for lists and calls. */
		const FString& AsText() const;
	};

	struct FMember
	{
		/** Empty for a positional member. */
		FString Key;
		FValue Value;
	};

	/** Reads one value at Pos (blanks before it skipped) and moves Pos past it; never fails (what is no string, list or
	 *  macro is a bare token, possibly empty). Lists nested deeper than the engine reads are one bare token. */
	FValue ReadValue(const FString& Text, int32& Pos);
	FValue ReadValue(const FString& Text);

	/** Every value the text holds from Pos on: a value, then after each top-level separator the next one. */
	void ReadValues(const FString& Text, int32 Pos, TArray<FValue>& OutValues);

	/**
	 * Calls Visit for every key and value of the text's lines: each attribute of a "Begin Object" line, each property
	 * line (its name as key, its values), and the body of each "CustomProperties" line (its kind as key). Lines that
	 * are none of these (prose, "End Object") are skipped, as the importer skips them.
	 */
	void ForEachEntry(const FString& Text, TFunctionRef<void(const FString& Key, const FValue& Value)> Visit);

	/** The body of a "CustomProperties Pin (...)" line, or false when the line is no pin record. */
	bool ReadPinRecord(const FString& Line, FValue& OutBody);

	/** Whether the trimmed line starts with the words (any case, any run of blanks between them) and then a blank or its end. */
	bool LineStartsWith(const FString& TrimmedLine, const TCHAR* Words);
}
