// JSON value kinds and the tokens the writer tracks to lay its output out.
#pragma once

#include "CoreMinimal.h"

/** The kind of a JSON value. None is only ever the kind of a default-constructed FJsonValue. */
enum class EJson
{
	None,
	Null,
	String,
	Number,
	Boolean,
	Array,
	Object
};

/** The last thing a writer wrote; the pretty layout depends on it. */
enum class EJsonToken
{
	None,
	Comma,
	CurlyOpen,
	CurlyClose,
	SquareOpen,
	SquareClose,
	Colon,
	String,
	Number,
	True,
	False,
	Null,
	Identifier
};

/** Numbers, booleans and null are short values: the pretty writer keeps them on one line in an array. */
inline bool EJsonToken_IsShortValue(EJsonToken Token)
{
	return Token == EJsonToken::Number || Token == EJsonToken::True || Token == EJsonToken::False || Token == EJsonToken::Null;
}
