// Blocks of T3D text: `Begin Object <attributes>` ... `End Object`, with property lines (`Name=Value`,
// `Name(3)=Value`), `CustomProperties <Kind> (...)` lines and nested blocks in any order between.
//
// Written form (the editor's, as in the project's real pastes): each nested level indented by four
// spaces, a line feed after every line, attributes separated by one space, lines in the order they were
// read or added. (An older note on the format says three spaces; the real pastes all use four.)
//
// Reading is lenient, for text a person or a language model wrote: keywords without case, any
// indentation (spaces or tabs), CR LF or lone CR line ends, blank lines and lines outside blocks
// (prose, code fences) skipped, quoted property names, spaces around `=`, a missing `End Object` at
// the end (the block is kept and marked unterminated, and written back without one).
#pragma once

#include "CoreMinimal.h"
#include "StandIn/T3DPinRecord.h"
#include "StandIn/T3DValue.h"

class UEdGraphPin;

namespace UE::StandIn
{
	/** `Key=Value` on a Begin Object line; the value is kept as written. */
	struct FT3DAttribute
	{
		FString Key;
		FString RawValue;
	};

	/** `Name=Value` or `Name(Index)=Value`; the value is kept as written (see ParseT3DValue). */
	struct FT3DProperty
	{
		FString Name;
		bool bNameQuoted = false;
		int32 Index = INDEX_NONE;
		FString RawValue;

		FT3DValue ParseValue() const { return ParseT3DValue(RawValue); }
	};

	/** `CustomProperties <Kind> <Body>` other than a readable pin line. */
	struct FT3DCustomLine
	{
		FString Kind;
		FString Body;
	};

	enum class ET3DEntryKind : uint8 { Property, Pin, Custom, Block, LivePin };

	/** One line (or nested block) of a block, in text order, pointing into the block's lists. */
	struct FT3DEntry
	{
		ET3DEntryKind Kind = ET3DEntryKind::Property;
		int32 Index = 0;
	};

	struct ENGINE_API FT3DBlock
	{
		TArray<FT3DAttribute> Attributes;
		TArray<FT3DProperty> Properties;
		TArray<FT3DPinRecord> Pins;
		TArray<FT3DCustomLine> CustomLines;
		TArray<FT3DBlock> Children;
		TArray<FT3DEntry> Entries;
		/** An `End Object` closed the block. */
		bool bTerminated = true;
		/**
		 * Set by an export that writes the block at once: a node then adds its pins as they are (LivePins, written
		 * by AppendT3DPinLine), not as records. Such a block is only good for writing while the graph is unchanged.
		 */
		bool bWriteLivePins = false;
		TArray<const UEdGraphPin*> LivePins;

		/** Raw attribute value, or null (key without case). */
		const FString* FindAttribute(const TCHAR* Key) const;
		/** Attribute value without its quotes and escapes; empty when absent. */
		FString GetAttribute(const TCHAR* Key) const;
		/** Sets (or appends) an attribute, keeping its place when it exists. */
		void SetAttribute(const FString& Key, const FString& RawValue);
		FString GetClass() const { return GetAttribute(TEXT("Class")); }
		FString GetName() const { return GetAttribute(TEXT("Name")); }
		/** A block without Class gives the properties of a sub-object declared earlier in its parent. */
		bool IsDefinition() const { return FindAttribute(TEXT("Class")) == nullptr; }

		/** First property of that name (without case) and index (INDEX_NONE: the one without index). */
		const FT3DProperty* FindProperty(const TCHAR* Name, int32 Index = INDEX_NONE) const;
		/** The raw value of a property, or the fallback. */
		FString GetPropertyValue(const TCHAR* Name, const FString& Fallback = FString()) const;

		void AddProperty(const FString& Name, const FString& RawValue, int32 Index = INDEX_NONE);
		void AddPin(FT3DPinRecord Pin);
		void AddLivePin(const UEdGraphPin& Pin);
		void AddCustomLine(const FString& Kind, const FString& Body);
		FT3DBlock& AddChild();
	};

	/** The top-level blocks of a text, in order. */
	ENGINE_API TArray<FT3DBlock> ReadT3DDocument(const FString& Text);
	ENGINE_API FString WriteT3DDocument(const TArray<FT3DBlock>& Blocks);
	ENGINE_API void AppendT3DBlock(const FT3DBlock& Block, int32 Depth, FString& Out);
	/** One entry's line without its indent and line break (nothing for a child block). */
	ENGINE_API void AppendT3DEntryLine(const FT3DBlock& Block, const FT3DEntry& Entry, FString& Out);

	/** True when the (trimmed) line starts with the words, compared without case, followed by white space or its end. */
	ENGINE_API bool T3DLineStartsWith(const FString& TrimmedLine, const TCHAR* Words);
}
