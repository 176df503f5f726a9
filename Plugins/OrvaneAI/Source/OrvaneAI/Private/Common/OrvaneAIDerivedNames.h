// Every name the engine makes from a name a user gives, in one table: a variable's RepNotify function and the copy a
// recompile retires it under, a function's retired copy, a component's template and the override a child Blueprint
// makes of it, an asset's class, default object, skeleton and reinstanced classes, the file a save writes first.
// Each limit of the name rule is computed from this table, so a name the rule accepts leaves every name derived from
// it within the engine's limit (NAME_SIZE - 1 characters for names, 255 UTF-8 bytes for a file name).
#pragma once

#include "CoreMinimal.h"

namespace OrvaneAIDerivedNames
{
	/** What a user's name is given for. The first entries follow OrvaneAINames::ENameKind in its order. */
	enum class ESource : uint8
	{
		Variable,
		Function,
		Dispatcher,
		Component,
		Parameter,
		State,
		Widget,
		StructField,
		Label,
		/** An asset's object name (also the last segment of its package name). */
		Asset,
		/** An asset's file name in UTF-8 bytes: the last segment of its package name with the package extension. */
		AssetFile,
		/** An asset's object path, "<package>.<asset>": tools name the asset and the objects of its package by their paths. */
		AssetObjectPath,
		Count,
	};

	/**
	 * One derived name. In Pattern "<name>" stands for the user's name ("<package>.<asset>" for an object path), "<N>"
	 * for a number the engine appends to make a name unique (an int32: at most 10 digits) and "<guid>" for a GUID's 32
	 * hexadecimal digits.
	 */
	struct FDerivedName
	{
		ESource Source;
		const TCHAR* Pattern;
		/** Why the engine makes it. */
		const TCHAR* Reason;
	};

	namespace Private
	{
		constexpr int32 Length(const TCHAR* Text)
		{
			int32 Count = 0;
			while (Text[Count]) { ++Count; }
			return Count;
		}

		constexpr bool StartsWith(const TCHAR* Text, const TCHAR* Prefix)
		{
			for (; *Prefix; ++Text, ++Prefix)
			{
				if (*Text != *Prefix) { return false; }
			}
			return true;
		}
	}

	constexpr int32 MaxNumberDigits = 10;
	constexpr int32 GuidDigits = 32;

	/** The characters (or, for a file name, bytes) a pattern adds to the names it is made from. */
	constexpr int32 ExtraLength(const TCHAR* Pattern)
	{
		int32 Extra = 0;
		for (const TCHAR* At = Pattern; *At;)
		{
			if (Private::StartsWith(At, TEXT("<name>"))) { At += 6; }
			else if (Private::StartsWith(At, TEXT("<package>"))) { At += 9; }
			else if (Private::StartsWith(At, TEXT("<asset>"))) { At += 7; }
			else if (Private::StartsWith(At, TEXT("<N>"))) { Extra += MaxNumberDigits; At += 3; }
			else if (Private::StartsWith(At, TEXT("<guid>"))) { Extra += GuidDigits; At += 6; }
			else { ++Extra; ++At; }
		}
		return Extra;
	}

	// Numbered names are made unique by the engine (MakeUniqueObjectName); "TRASH_" names are the stand-in's compiler,
	// "TRASHFUNC_" names the engine's, which retires replaced functions under that prefix.
	inline constexpr FDerivedName Table[] = {
		{ ESource::Variable, TEXT("<name>_Key"), TEXT("the key property of a map variable") },
		{ ESource::Variable, TEXT("OnRep_<name>"), TEXT("its RepNotify function") },
		{ ESource::Variable, TEXT("TRASH_OnRep_<name>_<N>"), TEXT("the RepNotify function a recompile retires") },
		{ ESource::Variable, TEXT("TRASHFUNC_OnRep_<name>_<N>"), TEXT("the RepNotify function a recompile retires") },
		{ ESource::Function, TEXT("<name>_<N>"), TEXT("its removed graph") },
		{ ESource::Function, TEXT("TRASH_<name>_<N>"), TEXT("the function a recompile retires") },
		{ ESource::Function, TEXT("TRASHFUNC_<name>_<N>"), TEXT("the function a recompile retires") },
		{ ESource::Dispatcher, TEXT("<name>__DelegateSignature"), TEXT("its signature function") },
		{ ESource::Dispatcher, TEXT("TRASHFUNC_<name>__DelegateSignature_<N>"), TEXT("the signature function a recompile retires") },
		{ ESource::Component, TEXT("<name>_GEN_VARIABLE"), TEXT("its template") },
		{ ESource::Component, TEXT("<name>_GEN_VARIABLE_<N>"), TEXT("the template a child Blueprint's override makes") },
		{ ESource::Component, TEXT("TRASH_<name>_GEN_VARIABLE_<N>"), TEXT("the template of a removed component") },
		{ ESource::Parameter, TEXT("CPP_Default_<name>"), TEXT("its default-value key") },
		{ ESource::State, TEXT("<name>_<N>"), TEXT("its graph when the name is taken") },
		{ ESource::Widget, TEXT("<name>"), TEXT("the widget and its variable") },
		{ ESource::StructField, TEXT("<name>_<N>_<guid>"), TEXT("its member of the structure") },
		{ ESource::Label, TEXT("<name>"), TEXT("the engine name itself") },
		{ ESource::Asset, TEXT("Default__SKEL_<name>_C"), TEXT("the default object of its skeleton class") },
		{ ESource::Asset, TEXT("REINST_SKEL_<name>_C_<N>"), TEXT("the skeleton class a recompile replaces") },
		{ ESource::Asset, TEXT("TRASH_Default__SKEL_<name>_C_<N>"), TEXT("the default object a recompile retires") },
		{ ESource::Asset, TEXT("TRASHFUNC_ExecuteUbergraph_<name>_<N>"), TEXT("the event graph function a recompile retires") },
		{ ESource::AssetFile, TEXT("<name>.uasset"), TEXT("its package file") },
		{ ESource::AssetFile, TEXT("<name>.uasset.saving"), TEXT("the file a save writes before it replaces the package file") },
		{ ESource::AssetObjectPath, TEXT("<package>.<asset>_C"), TEXT("the path of its generated class") },
		{ ESource::AssetObjectPath, TEXT("<package>.Default__<asset>_C"), TEXT("the path of its default object") },
	};

	/** The derived name of Source that adds the most to the name. */
	constexpr const FDerivedName& Longest(ESource Source)
	{
		const FDerivedName* Found = nullptr;
		for (const FDerivedName& Derived : Table)
		{
			if (Derived.Source == Source && (!Found || ExtraLength(Derived.Pattern) > ExtraLength(Found->Pattern))) { Found = &Derived; }
		}
		return *Found;
	}

	/** What the source's name itself is made of: an object path holds its package and asset names and a dot. */
	constexpr const TCHAR* BasePattern(ESource Source) { return Source == ESource::AssetObjectPath ? TEXT("<package>.<asset>") : TEXT("<name>"); }

	/** Longest name in characters (an object path: all of it) whose derived names stay within the engine's name limit,
	 *  which is also the longest text a tool request takes. */
	constexpr int32 MaxNameLength(ESource Source) { return NAME_SIZE - 1 - (ExtraLength(Longest(Source).Pattern) - ExtraLength(BasePattern(Source))); }

	/** Longest file name in UTF-8 bytes the file systems the editor runs on accept. */
	constexpr int32 MaxFileNameBytes = 255;

	/** Longest asset name in UTF-8 bytes whose files stay within MaxFileNameBytes. */
	constexpr int32 MaxAssetNameBytes = MaxFileNameBytes - ExtraLength(Longest(ESource::AssetFile).Pattern);

	/** The longest name of any kind that T3D text may hold: whatever it names, its derived names fit. */
	constexpr int32 MaxAnyNameLength()
	{
		int32 Shortest = NAME_SIZE - 1;
		for (int32 Index = 0; Index < static_cast<int32>(ESource::AssetFile); ++Index)
		{
			const int32 Limit = MaxNameLength(static_cast<ESource>(Index));
			Shortest = Limit < Shortest ? Limit : Shortest;
		}
		return Shortest;
	}
}
