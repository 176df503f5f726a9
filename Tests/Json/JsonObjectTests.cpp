// FJsonObject: member order, case-insensitive keys, shared values, typed presence tests.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonSerializer.h"
#include "Modules/ModuleManager.h"
#include "StandIn/LogCapture.h"
#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Utf8(const FString& S) { return TCHAR_TO_UTF8(*S); }

	std::string Condensed(const TSharedRef<FJsonObject>& Object)
	{
		FString Out;
		const auto Writer = TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Out);
		EXPECT_TRUE(FJsonSerializer::Serialize(Object, Writer));
		return Utf8(Out);
	}

	TSharedPtr<FJsonObject> Parse(const TCHAR* Text)
	{
		TSharedPtr<FJsonObject> Object;
		EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FString(Text)), Object)) << Utf8(Text);
		return Object;
	}
}

TEST(JsonObject, MemberOrderAfterReplaceAndRemove)
{
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetNumberField(TEXT("a"), 1);
	Object->SetNumberField(TEXT("b"), 2);
	Object->SetNumberField(TEXT("c"), 3);
	Object->SetStringField(TEXT("B"), TEXT("two")); // replaces value and spelling in place
	EXPECT_EQ(Condensed(Object), R"({"a":1,"B":"two","c":3})");

	Object->RemoveField(TEXT("A"));
	EXPECT_EQ(Condensed(Object), R"({"B":"two","c":3})");
	Object->SetBoolField(TEXT("a"), true); // a removed key comes back at the end
	EXPECT_EQ(Condensed(Object), R"({"B":"two","c":3,"a":true})");
	EXPECT_EQ(Object->Values.Num(), 3);
}

TEST(JsonObject, LookupIgnoresCase)
{
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetStringField(TEXT("Name"), TEXT("value"));
	EXPECT_TRUE(Object->HasField(TEXT("NAME")));
	EXPECT_TRUE(Object->HasTypedField<EJson::String>(TEXT("name")));
	EXPECT_EQ(Utf8(Object->GetStringField(TEXT("nAmE"))), "value");
	EXPECT_TRUE(Object->TryGetField(TEXT("name")).IsValid());
	EXPECT_NE(Object->Values.Find(TEXT("NAME")), nullptr);
}

TEST(JsonObject, DuplicateKeysOnParseReplaceAtTheFirstPosition)
{
	const TSharedPtr<FJsonObject> Object = Parse(TEXT(R"({"a":1,"b":2,"A":3,"c":{"x":1,"X":2}})"));
	ASSERT_TRUE(Object.IsValid());
	EXPECT_EQ(Condensed(Object.ToSharedRef()), R"({"A":3,"b":2,"c":{"X":2}})");
}

TEST(JsonObject, ValuesAreSharedBetweenHolders)
{
	const TSharedPtr<FJsonObject> Root = Parse(TEXT(R"({"list":[1,2],"child":{"n":1},"none":null})"));
	ASSERT_TRUE(Root.IsValid());

	// Array and object outputs point at the stored values.
	TArray<TSharedPtr<FJsonValue>>* List = nullptr;
	ASSERT_TRUE(Root->TryGetArrayField(TEXT("list"), List));
	List->Add(MakeShared<FJsonValueNumber>(3));
	EXPECT_EQ(Root->GetArrayField(TEXT("list")).Num(), 3);
	const TSharedPtr<FJsonObject>* Child = nullptr;
	ASSERT_TRUE(Root->TryGetObjectField(TEXT("child"), Child));
	EXPECT_EQ(Child->Get(), Root->GetObjectField(TEXT("child")).Get());

	// One object held in two places: a change through one is seen through the other.
	const TSharedPtr<FJsonObject> Shared = Root->GetObjectField(TEXT("child"));
	Root->SetObjectField(TEXT("alias"), Shared);
	Shared->SetNumberField(TEXT("n"), 42);
	EXPECT_EQ(Root->GetObjectField(TEXT("alias"))->GetIntegerField(TEXT("n")), 42);
	EXPECT_EQ(Condensed(Root.ToSharedRef()), R"({"list":[1,2,3],"child":{"n":42},"none":null,"alias":{"n":42}})");

	// A parsed null is a non-null pointer to a null value.
	const TSharedPtr<FJsonValue> None = Root->TryGetField(TEXT("none"));
	ASSERT_TRUE(None.IsValid());
	EXPECT_EQ(None->Type, EJson::Null);
	EXPECT_TRUE(None->IsNull());
}

TEST(JsonObject, TypedPresenceAndGetFieldCompareTheStoredKindExactly)
{
	const TSharedPtr<FJsonObject> Object = Parse(TEXT(R"({"s":"5","n":5,"z":null})"));
	ASSERT_TRUE(Object.IsValid());
	EXPECT_TRUE(Object->HasTypedField<EJson::String>(TEXT("s")));
	EXPECT_FALSE(Object->HasTypedField<EJson::Number>(TEXT("s"))); // no conversion here
	EXPECT_TRUE(Object->HasTypedField<EJson::Null>(TEXT("z")));
	EXPECT_FALSE(Object->HasTypedField<EJson::Number>(TEXT("missing")));

	UE::StandIn::FLogCapture Log;
	EXPECT_EQ(Object->GetField<EJson::Number>(TEXT("n"))->AsNumber(), 5.0);
	EXPECT_EQ(Object->GetField<EJson::None>(TEXT("s"))->Type, EJson::String);
	EXPECT_EQ(Log.CountIn(TEXT("LogJson"), ELogVerbosity::Error), 0);
	const TSharedPtr<FJsonValue> Wrong = Object->GetField<EJson::Number>(TEXT("s"));
	ASSERT_TRUE(Wrong.IsValid());
	EXPECT_EQ(Wrong->Type, EJson::Null);
	EXPECT_EQ(Object->GetField<EJson::None>(TEXT("missing"))->Type, EJson::Null);
	EXPECT_EQ(Log.CountIn(TEXT("LogJson"), ELogVerbosity::Error), 2);

	Log.Clear();
	EXPECT_FALSE(Object->TryGetField(TEXT("missing")).IsValid()); // TryGet* never log
	double Number = 0;
	EXPECT_FALSE(Object->TryGetNumberField(TEXT("z"), Number));
	EXPECT_EQ(Log.GetLines().Num(), 0);
}

TEST(JsonObject, StringArrayFieldReadsEveryElementOrNothing)
{
	const TSharedPtr<FJsonObject> Object = Parse(TEXT(R"({"ok":["a",1.5,true],"bad":["a",null],"empty":[],"scalar":"a"})"));
	ASSERT_TRUE(Object.IsValid());
	TArray<FString> Out;
	ASSERT_TRUE(Object->TryGetStringArrayField(TEXT("ok"), Out));
	ASSERT_EQ(Out.Num(), 3);
	EXPECT_EQ(Utf8(Out[0]), "a");
	EXPECT_EQ(Utf8(Out[1]), "1.5");
	EXPECT_EQ(Utf8(Out[2]), "true");
	EXPECT_FALSE(Object->TryGetStringArrayField(TEXT("bad"), Out));
	EXPECT_FALSE(Object->TryGetStringArrayField(TEXT("scalar"), Out));
	EXPECT_FALSE(Object->TryGetStringArrayField(TEXT("missing"), Out));
	EXPECT_EQ(Out.Num(), 3); // untouched by the failures
	EXPECT_TRUE(Object->TryGetStringArrayField(TEXT("empty"), Out));
	EXPECT_EQ(Out.Num(), 0);
}

TEST(JsonObject, NullPointersAreStoredSafely)
{
	const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
	Object->SetObjectField(TEXT("obj"), nullptr);      // stored as a JSON null
	Object->SetField(TEXT("ptr"), nullptr);            // a null pointer counts as missing
	Object->SetArrayField(TEXT("arr"), { nullptr });   // written as null
	EXPECT_TRUE(Object->HasTypedField<EJson::Null>(TEXT("obj")));
	EXPECT_FALSE(Object->HasField(TEXT("ptr")));
	bool bValue = true;
	EXPECT_FALSE(Object->TryGetBoolField(TEXT("ptr"), bValue));
	EXPECT_EQ(Condensed(Object), R"({"obj":null,"ptr":null,"arr":[null]})");
}

TEST(JsonModule, IsRegisteredWithTheModuleManager)
{
	EXPECT_NE(FModuleManager::Get().LoadModule(TEXT("Json")), nullptr);
	EXPECT_TRUE(FModuleManager::Get().IsModuleLoaded(TEXT("Json")));
}
