// Values in the engine's T3D text forms (copy/paste text of graph nodes): bare tokens, quoted strings,
// parenthesised structs and arrays, and text macros such as NSLOCTEXT(...).
//
// A parsed value keeps what was written (a bare token's exact text, a quoted string's escapes, a
// list's trailing comma, a macro's argument separator), so writing it again gives the same bytes.
// That is what lets a paste from the editor be read and written back unchanged; a value built in code
// is written in the editor's own forms.
//
// Object references come in several spellings across engine versions, all kept as written:
// `/Script/CoreUObject.Class'"/Script/Engine.Actor"'`, `"/Script/CoreUObject.Class'/Script/Engine.Actor'"`,
// `Class'/Script/Engine.Actor'`, `"/Script/Engine.Default__KismetSystemLibrary"` and bare paths.
// New references are written the newer way (whole reference in double quotes, path in single quotes).
//
// Stand-in internals, not engine API (hence StandIn/): graph nodes write their pins with it (undo, package files)
// and the editor's copy/paste reads and writes whole pastes with it. It needs no object system.
#pragma once

#include "CoreMinimal.h"

namespace UE::StandIn
{
	enum class ET3DValueKind : uint8
	{
		/** A token as written, up to the next top-level comma or closing parenthesis. */
		Bare,
		/** A double-quoted string; Text holds what is between the quotes, escapes kept. */
		Quoted,
		/** `(a,b)` or `(Key=Value,...)`. */
		List,
		/** `NAME(arg, arg)`, the text macros (NSLOCTEXT, INVTEXT, LOCGEN_FORMAT_NAMED, ...). */
		Call,
	};

	struct FT3DListItem;

	struct ENGINE_API FT3DValue
	{
		ET3DValueKind Kind = ET3DValueKind::Bare;
		/** Bare: the token. Quoted: the raw text between the quotes. Call: the macro name. */
		FString Text;
		/** List members, or Call arguments. */
		TArray<FT3DListItem> Items;
		/** List: a comma after the last member, as the editor writes reference lists. */
		bool bTrailingComma = false;
		/** Call: what stands between two arguments. */
		FString Separator = FString(std::u16string_view(u", "));

		static FT3DValue MakeBare(const FString& Token);
		/** A string value, escaped the way the editor escapes strings and names. */
		static FT3DValue MakeString(const FString& Unescaped);
		/** Double quotes around text that is not escaped (object paths are written this way). */
		static FT3DValue MakeQuotedRaw(const FString& Raw);
		static FT3DValue MakeList();

		/** The value as a plain string: a quoted string unescaped, a bare token as written, others written out. */
		FString AsString() const;
		/** `None`, an empty bare token, or an empty quoted string. */
		bool IsNone() const;
		/** A keyed member of a list (key compared without case), or null. */
		const FT3DValue* FindMember(const TCHAR* Key) const;
		/** Adds a keyed member to a list. */
		void AddMember(const FString& Key, FT3DValue Value);
		/** Adds a positional member to a list. */
		void AddElement(FT3DValue Value);
		/** The value in T3D text. */
		FString ToText() const;
		void AppendText(FString& Out) const;
	};

	struct FT3DListItem
	{
		/** Empty for positional members. */
		FString Key;
		/** The key was written in double quotes. */
		bool bKeyQuoted = false;
		FT3DValue Value;
	};

	/** Parses one value from Text at Pos (leading white space skipped) and moves Pos past it. Never fails: what is not
	 *  a string, list or macro is a bare token (possibly empty). */
	ENGINE_API FT3DValue ParseT3DValue(const FString& Text, int32& Pos);
	ENGINE_API FT3DValue ParseT3DValue(const FString& Text);

	/** `\" \\ \n \r \t \'` escaped, the editor's string escaping. */
	ENGINE_API FString EscapeT3DString(const FString& Text);
	ENGINE_API FString UnescapeT3DString(const FString& Text);
	/** Double-quoted, escaped. */
	ENGINE_API FString QuoteT3DString(const FString& Text);

	/** Booleans as the engine imports them: true/false, yes/no, on/off, 1/0, any case. */
	ENGINE_API bool ParseT3DBool(const FString& Text, bool& OutValue);
	inline const TCHAR* T3DBoolText(bool bValue) { return bValue ? TEXT("True") : TEXT("False"); }

	/**
	 * Splits an object reference in any accepted spelling into its class path (empty when not written) and object
	 * path. False for `None`, empty text and unbalanced quotes.
	 */
	ENGINE_API bool ParseT3DObjectReference(const FString& Raw, FString& OutClassPath, FString& OutObjectPath);
	/** `"<ClassPath>'<ObjectPath>'"`, or `None` for an empty object path. */
	ENGINE_API FString MakeT3DObjectReference(const FString& ClassPath, const FString& ObjectPath);

	/** The display string of a text value: NSLOCTEXT/LOCTEXT source, INVTEXT, formatted LOCGEN_FORMAT_* macros,
	 *  quoted or bare text. */
	ENGINE_API FString T3DTextLiteralToString(const FString& Raw);
	/** `NSLOCTEXT("ns", "key", "source")`, or `INVTEXT("source")` when there is no key. */
	ENGINE_API FString MakeT3DTextLiteral(const FString& Namespace, const FString& Key, const FString& Source);

	/**
	 * A GUID from its text: any format the engine's GUID parser takes. Text that is no GUID (what a language model
	 * writes as an id, or a legacy pin object name) maps to a GUID derived from the text without case, so every
	 * mention of the same text names the same pin. False only for empty text.
	 */
	ENGINE_API bool ParseT3DGuid(const FString& Text, FGuid& OutGuid);
}
