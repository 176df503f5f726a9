// Checks of the asset, reference, source and log tools: search_assets, manage_asset, create_asset, get_references,
// read_source and read_logs.
#include "Validation/OrvaneAIValidation.h"

#include "Validation/OrvaneAIValidationRules.h"

using namespace OrvaneAIValidationRules;

// ---------------------------------------------------------------------------------------------------------------
// search_assets and manage_asset

FValidationResult FOrvaneAIValidation::ValidateSearchAssets(const TSharedPtr<FJsonObject>& Args)
{
	// The checks run one after another without an early return, so a request with an unknown
	// class_filter and a path outside '/Game/' gets both errors at once.
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	// "MaterialInstance", "MaterialInstanceConstant" and the particle kinds pass but are not advertised.
	static const TSet<FString> AssetKinds = {
		TEXT("Blueprint"), TEXT("WidgetBlueprint"), TEXT("AnimBlueprint"), TEXT("UserDefinedStruct"), TEXT("UserDefinedEnum"),
		TEXT("DataTable"), TEXT("Material"), TEXT("MaterialInstance"), TEXT("MaterialInstanceConstant"), TEXT("Texture2D"),
		TEXT("StaticMesh"), TEXT("SkeletalMesh"), TEXT("SoundWave"), TEXT("World"), TEXT("ParticleSystem"),
		TEXT("NiagaraSystem"), TEXT("NiagaraEmitter"), TEXT("AnimSequence"), TEXT("AnimMontage"), TEXT("AnimComposite"),
		TEXT("BlendSpace"), TEXT("BlendSpace1D"), TEXT("AimOffsetBlendSpace"), TEXT("AimOffsetBlendSpace1D"), TEXT("Skeleton"),
	};
	const FString ClassFilter = ReadText(*Args, TEXT("class_filter"));
	const FString Path = ReadText(*Args, TEXT("path"));
	const bool bHasQuery = IsPresentString(*Args, TEXT("query"));
	// Any one of the three is enough: a path alone passes without a query. 'parent_class' and
	// 'limit' only narrow a search, so they do not count here.
	if (!bHasQuery && ClassFilter.IsEmpty() && Path.IsEmpty())
	{
		Result.AddError(TEXT("search"), TEXT("At least one of 'query', 'class_filter', or 'path' must be provided"));
	}
	// An empty filter is skipped because the key is optional. TSet compares FString keys without
	// regard to case, so 'blueprint' is found as 'Blueprint'.
	if (!ClassFilter.IsEmpty() && !AssetKinds.Contains(ClassFilter))
	{
		// This list is written by hand, apart from the set above. A kind added to AssetKinds is
		// accepted at once, but callers learn of it here only when the text is changed too.
		Result.AddError(TEXT("class_filter"), FString::Printf(TEXT("Unknown class_filter '%s'. Use: Blueprint, WidgetBlueprint, AnimBlueprint, UserDefinedStruct, UserDefinedEnum, DataTable, Material, Texture2D, StaticMesh, SkeletalMesh, SoundWave, World, AnimSequence, AnimMontage, AnimComposite, BlendSpace, BlendSpace1D, AimOffsetBlendSpace, AimOffsetBlendSpace1D, Skeleton"), *ClassFilter));
	}
	if (!Path.IsEmpty() && !IsContentPath(Path))
	{
		Result.AddError(TEXT("path"), TEXT("'path' must start with '/Game/'"));
	}
	CheckLimit(*Args, Result, 200.0, TEXT("'limit' must be between 0 and 200 (0 = use default)"));
	// With class_filter 'Material', a parent_class is an error; with 'Blueprint' it passes. With
	// no class_filter the test is skipped and the parent_class is not objected to.
	if (!ClassFilter.IsEmpty() && IsPresentString(*Args, TEXT("parent_class")) && !Matches(ClassFilter, TEXT("Blueprint")))
	{
		Result.AddError(TEXT("parent_class"), TEXT("'parent_class' filter is only valid when class_filter is 'Blueprint'"));
	}
	return Result;
}

// The action is settled first, because it decides which of the other keys are needed. Once it is
// known, the path and name checks all run and their errors add up.
FValidationResult FOrvaneAIValidation::ValidateManageAsset(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	static const TSet<FString> Actions = { TEXT("duplicate"), TEXT("rename"), TEXT("move"), TEXT("delete"), TEXT("save") };
	const FString Action = ReadText(*Args, TEXT("action"));
	if (Action.IsEmpty())
	{
		Result.AddError(TEXT("action"), TEXT("'action' is required"));
		return Result;
	}
	// Returning here matters: without a known action there is no telling whether 'new_name' or
	// 'new_path' is needed, so further errors could mislead.
	if (!Actions.Contains(Action))
	{
		Result.AddError(TEXT("action"), TEXT("'action' must be 'duplicate', 'rename', 'move', 'delete', or 'save'"));
		return Result;
	}

	const FString AssetPath = ReadText(*Args, TEXT("asset_path"));
	if (AssetPath.IsEmpty())
	{
		Result.AddError(TEXT("asset_path"), TEXT("'asset_path' is required and must be non-empty"));
	}
	else if (!IsContentPath(AssetPath))
	{
		Result.AddError(TEXT("asset_path"), TEXT("'asset_path' must start with '/Game/'"));
	}

	// Kept in a variable because a duplicate takes part in both the name check here and the path
	// check further down.
	const bool bDuplicate = Matches(Action, TEXT("duplicate"));
	if (bDuplicate || Matches(Action, TEXT("rename")))
	{
		const FString NewName = ReadText(*Args, TEXT("new_name"));
		if (NewName.IsEmpty())
		{
			Result.AddError(TEXT("new_name"), FString::Printf(TEXT("'new_name' is required for %s"), *Action));
		}
		else if (!IsIdentifier(NewName))
		{
			Result.AddError(TEXT("new_name"), TEXT("'new_name' must start with a letter or underscore and contain only alphanumeric characters or underscores"));
		}
	}

	const FString NewPath = ReadText(*Args, TEXT("new_path"));
	// Only a move must have 'new_path'. A duplicate without one passes, but one that is given must
	// lie under '/Game/', as for a move. For rename, delete and save the key is not looked at.
	if (Matches(Action, TEXT("move")) && NewPath.IsEmpty())
	{
		Result.AddError(TEXT("new_path"), TEXT("'new_path' is required for move"));
	}
	else if ((bDuplicate || Matches(Action, TEXT("move"))) && !NewPath.IsEmpty() && !IsContentPath(NewPath))
	{
		Result.AddError(TEXT("new_path"), TEXT("'new_path' must start with '/Game/'"));
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// create_asset

namespace
{
	// Checks the optional 'fields' of a new struct. Without an array there is nothing to check and
	// no error, so a struct can be requested with no fields. Otherwise each element must be an
	// object with a unique name and a type, and errors are tied to the element's index.
	void CheckStructFields(const FJsonObject& Args, FValidationResult& Result)
	{
		const FJsonElements* Fields = ReadArray(Args, TEXT("fields"));
		if (!Fields)
		{
			return;
		}
		TSet<FString> NamesSeen; // case-insensitive, as member names are
		NamesSeen.Reserve(Fields->Num());
		for (int32 Index = 0; Index < Fields->Num(); ++Index)
		{
			const FElementPath Path{ TEXT("fields"), Index };
			const TSharedPtr<FJsonObject> Field = ElementAsObject((*Fields)[Index]);
			if (!Field.IsValid())
			{
				Result.AddError(Path.Self(), TEXT("Field must be a JSON object"));
				// The pointer is null here, and the lines below dereference it, so the rest of
				// this element has to be skipped.
				continue;
			}
			const FString Name = ReadText(*Field, TEXT("name"));
			if (Name.IsEmpty())
			{
				Result.AddError(Path.Member(TEXT("name")), TEXT("'name' is required for each field"));
			}
			else
			{
				bool bAlreadySeen = false;
				// Add reports through the flag whether the name was already in the set. For
				// 'Health' followed by 'health', the first goes in and the second, at index 1,
				// gets the error. Unnamed fields never reach the set, so two of them give two
				// 'required' errors and no duplicate.
				NamesSeen.Add(Name, &bAlreadySeen);
				if (bAlreadySeen)
				{
					Result.AddError(Path.Member(TEXT("name")), FString::Printf(TEXT("Duplicate field name: '%s'"), *Name));
				}
			}
			// Runs even when the name was bad, so a field lacking both keys gets two errors.
			if (!IsPresentString(*Field, TEXT("type")))
			{
				Result.AddError(Path.Member(TEXT("type")), TEXT("'type' is required for each field"));
			}
		}
	}

	// Works like CheckStructFields, but the elements are plain strings. No array means no error,
	// so an enum can be requested without entries.
	void CheckEnumEntries(const FJsonObject& Args, FValidationResult& Result)
	{
		const FJsonElements* Entries = ReadArray(Args, TEXT("entries"));
		if (!Entries)
		{
			return;
		}
		TSet<FString> EntriesSeen;
		EntriesSeen.Reserve(Entries->Num());
		for (int32 Index = 0; Index < Entries->Num(); ++Index)
		{
			const FString Entry = ElementAsText((*Entries)[Index]);
			if (Entry.IsEmpty())
			{
				Result.AddError(FElementPath{ TEXT("entries"), Index }.Self(), TEXT("Entry must be a non-empty string"));
				// Keeps empty entries out of the set; otherwise the second one would also be
				// reported as a duplicate.
				continue;
			}
			bool bAlreadySeen = false;
			// The set ignores case, so 'Red' followed by 'red' counts as a duplicate, and the
			// error points at the later one.
			EntriesSeen.Add(Entry, &bAlreadySeen);
			if (bAlreadySeen)
			{
				Result.AddError(FElementPath{ TEXT("entries"), Index }.Self(), FString::Printf(TEXT("Duplicate entry: '%s'"), *Entry));
			}
		}
	}

	// Decides whether the kind needs a skeleton. An AnimBlueprint needs one unless it is a
	// template, and the kinds in the set always do. Others that arrive here, such as Material or
	// WidgetBlueprint, match neither branch and add nothing.
	void CheckSkeleton(const FJsonObject& Args, FValidationResult& Result, const FString& AssetType)
	{
		static const TSet<FString> SkeletonBoundKinds = {
			TEXT("AnimMontage"), TEXT("AnimComposite"), TEXT("BlendSpace"), TEXT("BlendSpace1D"),
			TEXT("AimOffsetBlendSpace"), TEXT("AimOffsetBlendSpace1D"), TEXT("AnimSequence"),
		};
		const bool bHasSkeleton = IsPresentString(Args, TEXT("skeleton"));
		if (Matches(AssetType, TEXT("AnimBlueprint")))
		{
			// Either key satisfies the rule: 'template' set to true without a skeleton passes, as
			// does a skeleton without 'template'.
			if (!bHasSkeleton && !ReadBool(Args, TEXT("template")))
			{
				Result.AddError(TEXT("skeleton"), TEXT("'skeleton' (path to a USkeleton) is required for AnimBlueprint unless 'template' is true"));
			}
		}
		else if (SkeletonBoundKinds.Contains(AssetType) && !bHasSkeleton)
		{
			Result.AddError(TEXT("skeleton"), FString::Printf(TEXT("'skeleton' (path to a USkeleton) is required for %s"), *AssetType));
		}
	}
}

// Checks the keys common to all kinds first (type, name and path), then those that belong to one
// kind. A bad type does not end the method, so errors in the name and path are still reported with
// it.
FValidationResult FOrvaneAIValidation::ValidateCreateAsset(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	// Separate from the set in ValidateSearchAssets, and the two differ: MaterialFunction can be
	// created but is not a search filter, while Texture2D and DataTable can be searched for but
	// not created.
	static const TSet<FString> AssetKinds = {
		TEXT("Blueprint"), TEXT("WidgetBlueprint"), TEXT("UserDefinedStruct"), TEXT("UserDefinedEnum"), TEXT("Material"),
		TEXT("MaterialFunction"), TEXT("AnimBlueprint"), TEXT("AnimMontage"), TEXT("AnimComposite"), TEXT("BlendSpace"),
		TEXT("BlendSpace1D"), TEXT("AimOffsetBlendSpace"), TEXT("AimOffsetBlendSpace1D"), TEXT("AnimSequence"),
	};

	const FString AssetType = ReadText(*Args, TEXT("asset_type"));
	if (AssetType.IsEmpty())
	{
		Result.AddError(TEXT("asset_type"), TEXT("'asset_type' is required"));
	}
	else if (!AssetKinds.Contains(AssetType))
	{
		Result.AddError(TEXT("asset_type"), TEXT("'asset_type' must be one of: Blueprint, WidgetBlueprint, UserDefinedStruct, UserDefinedEnum, Material, MaterialFunction, AnimBlueprint, AnimMontage, AnimComposite, BlendSpace, BlendSpace1D, AimOffsetBlendSpace, AimOffsetBlendSpace1D, AnimSequence"));
	}

	const FString Name = ReadText(*Args, TEXT("name"));
	if (Name.IsEmpty())
	{
		Result.AddError(TEXT("name"), TEXT("'name' is required and must be non-empty"));
	}
	else if (!IsIdentifier(Name))
	{
		Result.AddError(TEXT("name"), TEXT("'name' must start with a letter or underscore and contain only alphanumeric characters or underscores"));
	}

	const FString Path = ReadText(*Args, TEXT("path"));
	if (Path.IsEmpty())
	{
		Result.AddError(TEXT("path"), TEXT("'path' is required and must be non-empty"));
	}
	else if (!IsContentPath(Path))
	{
		Result.AddError(TEXT("path"), TEXT("'path' must start with '/Game/'"));
	}

	// An unaccepted kind matches none of the rules below and adds nothing more.
	if (Matches(AssetType, TEXT("Blueprint")))
	{
		CheckOptionalChoice(*Args, Result, TEXT("blueprint_type"), { TEXT("normal"), TEXT("interface"), TEXT("function_library"), TEXT("macro_library") },
			TEXT("'blueprint_type' must be 'normal', 'interface', 'function_library', or 'macro_library'"));
	}
	else if (Matches(AssetType, TEXT("UserDefinedStruct")))
	{
		CheckStructFields(*Args, Result);
	}
	else if (Matches(AssetType, TEXT("UserDefinedEnum")))
	{
		CheckEnumEntries(*Args, Result);
	}
	else
	{
		CheckSkeleton(*Args, Result, AssetType);
	}
	return Result;
}

// ---------------------------------------------------------------------------------------------------------------
// get_references, read_source and read_logs

FValidationResult FOrvaneAIValidation::ValidateGetReferences(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	const FString AssetPath = ReadText(*Args, TEXT("asset_path"));
	if (AssetPath.IsEmpty())
	{
		Result.AddError(TEXT("asset_path"), TEXT("'asset_path' is required and must be non-empty"));
	}
	else if (!IsContentPath(AssetPath))
	{
		Result.AddError(TEXT("asset_path"), TEXT("'asset_path' must start with '/Game/'"));
	}
	CheckOptionalChoice(*Args, Result, TEXT("direction"), { TEXT("dependencies"), TEXT("referencers"), TEXT("both") }, TEXT("'direction' must be 'dependencies', 'referencers', or 'both'"));
	CheckLimit(*Args, Result, 200.0, TEXT("'limit' must be between 0 and 200 (0 = use default)"));
	return Result;
}

// The mode decides which key is required: 'find' needs a pattern, the other two need a file.
// Scope, limit and offset are then checked the same way for every accepted mode.
FValidationResult FOrvaneAIValidation::ValidateReadSource(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	if (AnswerNullArguments(Args, Result))
	{
		return Result;
	}
	// The default applies only when the key is absent. A key that is present but empty stays
	// empty, matches no mode and is rejected. An empty argument object therefore becomes 'outline'
	// and fails on the missing 'file'.
	const FString Mode = HasKey(*Args, TEXT("mode")) ? ReadText(*Args, TEXT("mode")) : FString(TEXT("outline"));
	if (!MatchesAny(Mode, { TEXT("find"), TEXT("outline"), TEXT("raw") }))
	{
		// With no usable mode the other keys mean nothing yet, so they are not judged.
		Result.AddError(TEXT("mode"), TEXT("'mode' must be 'find', 'outline', or 'raw'"));
		return Result;
	}

	if (Matches(Mode, TEXT("find")))
	{
		const FString Pattern = ReadText(*Args, TEXT("pattern"));
		// Defaults to 'project' so that the length rule below can be applied; whether a given
		// scope is a known one is checked further down, for all modes.
		const FString Scope = HasKey(*Args, TEXT("scope")) ? ReadText(*Args, TEXT("scope")) : FString(TEXT("project"));
		if (Pattern.IsEmpty())
		{
			Result.AddError(TEXT("pattern"), TEXT("'pattern' is required for find mode"));
		}
		else if (Matches(Scope, TEXT("engine")) && Pattern.Len() < 4)
		{
			Result.AddError(TEXT("pattern"), TEXT("'pattern' must be at least 4 characters for engine scope"));
		}
	}
	else
	{
		const FString File = ReadText(*Args, TEXT("file"));
		if (File.IsEmpty())
		{
			Result.AddError(TEXT("file"), TEXT("'file' is required for outline/raw modes"));
		}
		else if (File.Contains(TEXT(".."), ESearchCase::CaseSensitive))
		{
			Result.AddError(TEXT("file"), TEXT("'file' must not contain '..'"));
		}
	}

	CheckOptionalChoice(*Args, Result, TEXT("scope"), { TEXT("project"), TEXT("engine"), TEXT("plugins") }, TEXT("'scope' must be 'project', 'engine', or 'plugins'"));
	CheckLimit(*Args, Result, 500.0, TEXT("'limit' must be between 0 and 500 (0 = use default)"));
	if (HasKey(*Args, TEXT("offset")))
	{
		double Offset = 0.0;
		if (!ReadsAsNumber(*Args, TEXT("offset"), Offset))
		{
			Result.AddError(TEXT("offset"), TEXT("'offset' must be a number"));
		}
		else if (!(Offset >= 0.0))
		{
			// Written as a negated comparison so that NaN is rejected too: every ordered
			// comparison with NaN is false, so 'Offset < 0.0' would let it through. Zero passes.
			Result.AddError(TEXT("offset"), TEXT("'offset' must be non-negative"));
		}
	}
	return Result;
}

// Looks at 'level' alone, and only when the key is present.
FValidationResult FOrvaneAIValidation::ValidateReadLogs(const TSharedPtr<FJsonObject>& Args)
{
	FValidationResult Result;
	// read_logs has no required key, so a missing argument object is simply "all defaults".
	if (!Args.IsValid())
	{
		return Result;
	}
	if (HasKey(*Args, TEXT("level")))
	{
		// Lowering the text first makes the exact comparison below accept any casing, such as
		// 'Warning'. New entries in Levels must therefore be written in lower case, or they could
		// never match.
		const FString Level = ReadText(*Args, TEXT("level")).ToLower();
		static const TCHAR* const Levels[] = { TEXT("error"), TEXT("warning"), TEXT("display"), TEXT("all"), TEXT("verbose") };
		bool bKnown = false;
		for (const TCHAR* Known : Levels)
		{
			bKnown = bKnown || Level.Equals(Known, ESearchCase::CaseSensitive);
		}
		if (!bKnown)
		{
			Result.AddError(TEXT("level"), TEXT("'level' must be one of: error, warning, display, all, verbose"));
		}
	}
	return Result;
}
