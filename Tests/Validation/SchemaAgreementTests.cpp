// The tool schemas the model reads and the validators that check what it sends must agree: a field that a
// validator reads or requires, and that the schema does not describe (or describes with another type), makes
// every call that follows the schema fail.
#include "ValidationTestSupport.h"

#include "StandIn/JsonReadLog.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace OrvaneValidationTest;

namespace
{
	// The test runs each editor tool's validator on arguments generated from that tool's own
	// schema and reports every field on which the two disagree. Schemas are loaded by tool name,
	// sample arguments are built from them, and a log records which fields the validator reads
	// from which JSON object. The map SchemaOf links the address of each generated object to its
	// schema, so that a logged read can be traced back to the property that should describe it.
	// Error paths are resolved against the same schema to find required fields it does not
	// describe. Disagreements are collected and reported together at the end.
	const char* const SchemaFiles[] = { "tools_core.json", "tools_extended.json", "tools_project.json", "tools_material.json", "tools_widget.json", "tools_discovery.json" };

	/** The "input_schema" of every tool in the shipped schema files, by tool name. */
	std::map<std::string, TSharedPtr<FJsonObject>> LoadToolSchemas()
	{
		std::map<std::string, TSharedPtr<FJsonObject>> Schemas;
		for (const char* File : SchemaFiles)
		{
			std::ifstream In(std::string(ORVANE_SOURCE_DIR) + "/Plugins/OrvaneAI/Config/" + File);
			std::stringstream Text;
			Text << In.rdbuf();
			const TSharedPtr<FJsonValue> Tools = ParseJson(Text.str());
			EXPECT_TRUE(Tools.IsValid()) << File;
			// A file that does not parse fails the test, but the remaining files are still loaded
			// so that their tools can be looked up.
			if (!Tools.IsValid()) { continue; }
			for (const TSharedPtr<FJsonValue>& Tool : Tools->AsArray())
			{
				// Assignment by name means that a tool listed twice keeps the schema read last,
				// following the order of SchemaFiles.
				Schemas[ToUtf8(Tool->AsObject()->GetStringField(TEXT("name")))] = Tool->AsObject()->GetObjectField(TEXT("input_schema"));
			}
		}
		return Schemas;
	}

	// Gives null both when the schema has no properties at all and when it lacks this field, so
	// callers test a single result for "not described".
	TSharedPtr<FJsonObject> PropertySchema(const FJsonObject& Schema, const FString& Field)
	{
		const TSharedPtr<FJsonObject>* Properties = nullptr;
		const TSharedPtr<FJsonObject>* Property = nullptr;
		return Schema.TryGetObjectField(TEXT("properties"), Properties) && (*Properties)->TryGetObjectField(Field, Property) ? *Property : nullptr;
	}

	/** The JSON types a property schema allows; empty when it names none (any value). */
	std::set<std::string> SchemaTypes(const FJsonObject& Property)
	{
		std::set<std::string> Types;
		FString One;
		const TArray<TSharedPtr<FJsonValue>>* Many = nullptr;
		// The type may be one name or a list of names, such as "string" or ["string", "null"]; a
		// list adds each of its names.
		if (Property.TryGetStringField(TEXT("type"), One)) { Types.insert(ToUtf8(One)); }
		else if (Property.TryGetArrayField(TEXT("type"), Many)) { for (const TSharedPtr<FJsonValue>& Type : *Many) { Types.insert(ToUtf8(Type->AsString())); } }
		for (const TCHAR* Alternatives : { TEXT("anyOf"), TEXT("oneOf") })
		{
			if (!Property.TryGetArrayField(Alternatives, Many)) { continue; }
			// Each alternative is resolved by the same function, so nested alternatives are merged
			// too. One that names no type adds nothing.
			for (const TSharedPtr<FJsonValue>& Alternative : *Many) { const std::set<std::string> More = SchemaTypes(*Alternative->AsObject()); Types.insert(More.begin(), More.end()); }
		}
		// A JSON value has a single number kind, so a read of an integer property is logged as a
		// number. Without this addition each such read would be reported as a type mismatch.
		if (Types.count("integer")) { Types.insert("number"); }
		return Types;
	}

	const char* TypeOfKind(EJson Kind)
	{
		switch (Kind)
		{
		case EJson::String: return "string";
		case EJson::Number: return "number";
		case EJson::Boolean: return "boolean";
		case EJson::Array: return "array";
		case EJson::Object: return "object";
		// Null means the read asks for no particular type; the caller then checks only that the
		// field is described.
		default: return nullptr;
		}
	}

	/** The object schema of an array's elements, when they are objects. */
	TSharedPtr<FJsonObject> ObjectItems(const FJsonObject& Property)
	{
		const TSharedPtr<FJsonObject>* Items = nullptr;
		// Null for arrays of plain values and for items that name no type, so those arrays are not
		// treated as batches.
		return Property.TryGetObjectField(TEXT("items"), Items) && SchemaTypes(**Items).count("object") ? *Items : nullptr;
	}

	/** A value of the property's first type: its first enum value, or a plain sample; objects are filled. */
	TSharedPtr<FJsonValue> SampleValue(const FJsonObject& Property, std::map<const FJsonObject*, TSharedPtr<FJsonObject>>& SchemaOf);

	// Calls SampleValue for each property, and SampleValue calls back here for nested objects,
	// hence the declaration above. The schema comes in twice because the map stores a shared
	// pointer while the fields are read through the reference.
	TSharedPtr<FJsonObject> FilledObject(const FJsonObject& Schema, std::map<const FJsonObject*, TSharedPtr<FJsonObject>>& SchemaOf, const TSharedPtr<FJsonObject>& SchemaPtr)
	{
		const TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		const TSharedPtr<FJsonObject>* Properties = nullptr;
		if (Schema.TryGetObjectField(TEXT("properties"), Properties))
		{
			for (const auto& Member : (*Properties)->Values) { Object->SetField(Member.Key, SampleValue(*Member.Value->AsObject(), SchemaOf)); }
		}
		// The key is a bare address that keeps nothing alive. The object must outlive the use of
		// the map, or a later object at the same address could be matched to the wrong schema.
		SchemaOf[Object.Get()] = SchemaPtr;
		return Object;
	}

	// An enum wins over the type. Otherwise the order of the checks decides, not the order in the
	// schema: a property of type ["string", "object"] gets an object. A property with no known
	// type falls through to the string.
	TSharedPtr<FJsonValue> SampleValue(const FJsonObject& Property, std::map<const FJsonObject*, TSharedPtr<FJsonObject>>& SchemaOf)
	{
		const TArray<TSharedPtr<FJsonValue>>* Enum = nullptr;
		if (Property.TryGetArrayField(TEXT("enum"), Enum) && Enum->Num() > 0) { return (*Enum)[0]; }
		const std::set<std::string> Types = SchemaTypes(Property);
		if (Types.count("object"))
		{
			// Only a reference to the property is at hand, so a copy supplies the shared pointer
			// that the map needs.
			const TSharedPtr<FJsonObject> Self = MakeShared<FJsonObject>(Property);
			return MakeShared<FJsonValueObject>(FilledObject(Property, SchemaOf, Self));
		}
		if (Types.count("array")) { return MakeShared<FJsonValueArray>(TArray<TSharedPtr<FJsonValue>>{ MakeShared<FJsonValueString>(TEXT("Sample")) }); }
		if (Types.count("boolean")) { return MakeShared<FJsonValueBoolean>(true); }
		if (Types.count("number")) { return MakeShared<FJsonValueNumber>(1.0); }
		return MakeShared<FJsonValueString>(TEXT("/Game/Sample"));
	}

	/**
	 * Argument objects for one tool that reach every operation of its batch: the arguments filled from the schema,
	 * the batch holding, per action, one operation with the action alone and one filled from the item schema.
	 */
	TArray<TSharedPtr<FJsonObject>> ArgumentVariants(const TSharedPtr<FJsonObject>& Schema, std::map<const FJsonObject*, TSharedPtr<FJsonObject>>& SchemaOf)
	{
		// The empty variant makes the validator report the arguments it requires; the filled one
		// gets past those checks to the reads behind them.
		const TSharedPtr<FJsonObject> Empty = MakeShared<FJsonObject>();
		SchemaOf[Empty.Get()] = Schema;
		const TSharedPtr<FJsonObject> Filled = FilledObject(*Schema, SchemaOf, Schema);
		for (const auto& Member : Schema->GetObjectField(TEXT("properties"))->Values)
		{
			const TSharedPtr<FJsonObject> Items = ObjectItems(*Member.Value->AsObject());
			if (!Items.IsValid()) { continue; }
			TArray<TSharedPtr<FJsonValue>> Batch;
			const TSharedPtr<FJsonObject> Action = PropertySchema(*Items, TEXT("action"));
			const TArray<TSharedPtr<FJsonValue>>* Actions = nullptr;
			// A single blank name makes the loop below run once for items without an action enum,
			// and no action is set for it. Actions may point at this array, so it must stay in
			// scope until the loop ends.
			const TArray<TSharedPtr<FJsonValue>> NoAction = { MakeShared<FJsonValueString>(FString()) };
			if (!Action.IsValid() || !Action->TryGetArrayField(TEXT("enum"), Actions)) { Actions = &NoAction; }
			for (const TSharedPtr<FJsonValue>& Name : *Actions)
			{
				const TSharedPtr<FJsonObject> Bare = MakeShared<FJsonObject>();
				if (!Name->AsString().IsEmpty()) { Bare->SetField(TEXT("action"), Name); }
				SchemaOf[Bare.Get()] = Items;
				const TSharedPtr<FJsonObject> Full = FilledObject(*Items, SchemaOf, Items);
				// FilledObject has put the first enum value here, so it is replaced by the action
				// of this round. An enum of two actions thus gives four operations: bare and full
				// for the first, then bare and full for the second.
				if (!Name->AsString().IsEmpty()) { Full->SetField(TEXT("action"), Name); }
				Batch.Add(MakeShared<FJsonValueObject>(Bare));
				Batch.Add(MakeShared<FJsonValueObject>(Full));
			}
			// Replaces the plain sample array that FilledObject stored under this key, whose
			// string element would not exercise the operations.
			Filled->SetArrayField(Member.Key, Batch);
		}
		return { Empty, Filled };
	}

	/** The schema of the object an error's field path ends in ("operations[3].visible" -> the item schema). */
	TSharedPtr<FJsonObject> SchemaOfErrorPath(const TSharedPtr<FJsonObject>& Root, const FString& Path, FString& OutField)
	{
		TArray<FString> Parts;
		Path.ParseIntoArray(Parts, TEXT("."), true);
		TSharedPtr<FJsonObject> Schema = Root;
		for (int32 Index = 0; Schema.IsValid() && Index < Parts.Num(); ++Index)
		{
			FString Name = Parts[Index];
			const int32 Bracket = Name.Find(TEXT("["));
			const bool bElement = Bracket != INDEX_NONE;
			if (bElement) { Name.LeftInline(Bracket); }
			// For "operations[3].visible" the first part loses its index and leads to the item
			// schema of "operations"; the second is last and has no index, so OutField becomes
			// "visible". A path that ends in an element, such as "nodes[0]", names no field and
			// gives null, with OutField left as it was.
			if (Index == Parts.Num() - 1 && !bElement) { OutField = Name; return Schema; }
			const TSharedPtr<FJsonObject> Property = PropertySchema(*Schema, Name);
			Schema = !Property.IsValid() ? nullptr : bElement ? ObjectItems(*Property) : Property;
		}
		return nullptr;
	}
}

TEST(SchemaAgreement, EveryFieldAValidatorReadsOrRequiresIsInTheToolSchemaWithItsType)
{
	const std::map<std::string, TSharedPtr<FJsonObject>> Schemas = LoadToolSchemas();
	// A set, because the same disagreement usually turns up in several operations and should be
	// listed once.
	std::set<std::string> Problems;
	for (const TCHAR* ToolName : EditorToolNames)
	{
		const std::string Tool = ToUtf8(ToolName);
		const auto Found = Schemas.find(Tool);
		ASSERT_NE(Found, Schemas.end()) << Tool << " has no schema";
		const FOrvaneAIValidation::FToolValidator Validator = FOrvaneAIValidation::FindToolValidator(ToolName);
		ASSERT_NE(Validator, nullptr) << Tool;

		std::map<const FJsonObject*, TSharedPtr<FJsonObject>> SchemaOf;
		// The returned array lives until the loop ends and keeps the generated objects alive, so
		// the addresses in SchemaOf stay valid for both variants.
		for (const TSharedPtr<FJsonObject>& Arguments : ArgumentVariants(Found->second, SchemaOf))
		{
			FValidationResult Result;
			TArray<UE::StandIn::FJsonFieldRead> Reads;
			{
				// The log is open only around the validator call. The schema lookups further down
				// read JSON fields as well and must not be mixed with the validator's reads. The
				// reads are taken out before the log closes.
				const UE::StandIn::FScopedJsonReadLog Log;
				Result = Validator(Arguments);
				Reads = Log.GetReads();
			}
			for (const UE::StandIn::FJsonFieldRead& Read : Reads)
			{
				const auto Owner = SchemaOf.find(Read.Object);
				if (Owner == SchemaOf.end()) { continue; } // an object the validator made itself
				const TSharedPtr<FJsonObject> Property = PropertySchema(*Owner->second, Read.Field);
				const char* Wanted = TypeOfKind(Read.Kind);
				if (!Property.IsValid())
				{
					Problems.insert(Tool + ": '" + ToUtf8(Read.Field) + "' is read" + (Wanted ? std::string(" as ") + Wanted : std::string()) + " but not in the schema");
					continue;
				}
				const std::set<std::string> Types = SchemaTypes(*Property);
				// A property that names no type accepts any read. One of type "integer" yields
				// {"integer", "number"}, so reading it as a number passes and reading it as a
				// string is reported.
				if (Wanted && !Types.empty() && !Types.count(Wanted))
				{
					Problems.insert(Tool + ": '" + ToUtf8(Read.Field) + "' is read as " + Wanted + " but the schema says " + *Types.begin());
				}
			}
			for (const FValidationError& Error : Result.Errors)
			{
				FString Field;
				const TSharedPtr<FJsonObject> Owner = SchemaOfErrorPath(Found->second, Error.Field, Field);
				// Only errors about the field itself: "at least one of ..." rules report under a name of their own.
				const bool bAboutTheField = Error.Message.Contains(TEXT("'") + Field + TEXT("'"));
				// Owner is tested first because it is null for paths that lead to no field. The
				// message must also quote the field name, as in "'node' is required".
				if (Owner.IsValid() && bAboutTheField && !PropertySchema(*Owner, Field).IsValid())
				{
					Problems.insert(Tool + ": '" + ToUtf8(Field) + "' is required but not in the schema");
				}
			}
		}
	}
	std::string All;
	for (const std::string& Problem : Problems) { All += "\n  " + Problem; }
	EXPECT_TRUE(Problems.empty()) << Problems.size() << " disagreements:" << All;
}
