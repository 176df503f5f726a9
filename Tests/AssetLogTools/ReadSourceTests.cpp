// read_source: path resolution inside the source roots only, raw pages, outlines of reflected declarations and
// the file search.
#include "AssetLogToolsTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/Paths.h"

#include <unistd.h>

using namespace AssetLogToolsTest;

namespace
{
	// Fixture for the read_source tests. Read sends a JSON body to the handler, and Result takes
	// the text out of the answer, or an empty string when there is no data.
	class FReadSourceTest : public FToolTest
	{
	protected:
		FToolAnswer Read(const FString& BodyJson) { return Call(&FOrvaneAIModule::HandleReadSource, BodyJson); }
		FString Result(const FToolAnswer& Answer) { return Answer.Data ? Answer.Data->GetStringField(TEXT("result")) : FString(); }
	};

	// The trailing numbers are the line numbers that the outline prints, such as [L12]. Adding or
	// removing a line here shifts those markers and the expected total of 29.
	const char* const DoorHeader =
		"#pragma once\n"                                        // 1
		"\n"                                                    // 2
		"DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnOpened);\n"     // 3
		"\n"                                                    // 4
		"/** A door that opens. */\n"                           // 5
		"UCLASS(Blueprintable)\n"                               // 6
		"class ADoor : public AActor {\n"                       // 7
		"public:\n"                                             // 8
		"\t/**\n"                                               // 9
		"\t * Opening speed.\n"                                 // 10
		"\t */\n"                                               // 11
		"\tUPROPERTY(EditAnywhere)\n"                           // 12
		"\tfloat Speed = 1.f;\n"                                // 13
		"\n"                                                    // 14
		"\t// not a doc comment\n"                              // 15
		"\tUFUNCTION(BlueprintCallable,\n"                      // 16
		"\t\tCategory = \"Door\")\n"                            // 17
		"\tvoid Open(float Delay);\n"                           // 18
		"\n"                                                    // 19
		"\tUFUNCTION()\n"                                       // 20
		"\tint32 Count() const\n"                               // 21
		"\t{\n"                                                 // 22
		"\t\treturn 1;\n"                                       // 23
		"\t}\n"                                                 // 24
		"};\n"                                                  // 25
		"\n"                                                    // 26
		"UENUM()\n"                                             // 27
		"\n"                                                    // 28
		"enum class EDoorState : uint8 { Open };\n";           // 29
}

TEST_F(FReadSourceTest, OutlineListsDeclarationsBySection)
{
	const FString Path = WriteProjectFile(TEXT("Source/Game/Door.h"), DoorHeader);
	// No mode is given, so an outline is produced. The path is relative to the project's Source
	// folder, and Game/Door.h finds Source/Game/Door.h.
	const FToolAnswer Answer = Read(TEXT("{\"file\":\"Game/Door.h\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// One property, two functions, one delegate and one enum make five. The sixth is the class,
	// which appears in the heading lines and has no section of its own.
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("total_declarations")), 6);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("total_lines")), 29);
	EXPECT_EQ(Answer.Data->GetStringField(TEXT("file_path")), FPaths::ConvertRelativePathToFull(Path));
	EXPECT_EQ(Utf8(Result(Answer)), Utf8(TEXT(
		"// Door.h (29 lines)\n"
		"// class ADoor : public AActor\n"
		"\n=== PROPERTIES (1) ===\n\n"
		"\t/**\n\t * Opening speed.\n\t */\n"
		"[L12] UPROPERTY(EditAnywhere)\n"
		"float Speed = 1.f;\n\n"
		"\n=== FUNCTIONS (2) ===\n\n"
		"[L16] UFUNCTION(BlueprintCallable, Category = \"Door\")\n"
		"Category = \"Door\") void Open(float Delay);\n\n"
		"[L20] UFUNCTION()\n"
		"int32 Count() const\n\n"
		"\n=== DELEGATES (1) ===\n\n"
		"[L3] DECLARE_DYNAMIC_MULTICAST_DELEGATE(FOnOpened);\n\n"
		"\n=== ENUMS (1) ===\n\n"
		"[L27] UENUM()  enum class EDoorState : uint8 { Open };\n\n"))); // the blank line gives no declaration, the macro runs on to the ';'
}

TEST_F(FReadSourceTest, OutlineQueryAndLimit)
{
	WriteProjectFile(TEXT("Source/Game/Door.h"), DoorHeader);
	// The words occur only in the doc comment above Speed, so the query searches comments too, and
	// it ignores case. With a query the total counts only the matches.
	FToolAnswer Answer = Read(TEXT("{\"file\":\"Game/Door.h\",\"query\":\"OPENING speed\"}"));
	ASSERT_TRUE(Answer.bSuccess);
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("total_declarations")), 1);
	EXPECT_TRUE(Result(Answer).Contains(TEXT("// Filtered by \"OPENING speed\" (1 matches)\n"))) << Utf8(Result(Answer));

	// The total remains 6 even though only two are shown. The limit covers all sections together:
	// there are just two functions, so a limit for each section would still have shown [L16].
	Answer = Read(TEXT("{\"file\":\"Game/Door.h\",\"limit\":2}"));
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("total_declarations")), 6);
	EXPECT_TRUE(Result(Answer).EndsWith(TEXT("\n... truncated (2 of 6 declarations shown). Use 'query' to filter.\n"))) << Utf8(Result(Answer));
	EXPECT_FALSE(Result(Answer).Contains(TEXT("[L16]")));
}

TEST_F(FReadSourceTest, RawPagesClampOffsetAndLimit)
{
	std::string Text;
	for (int Index = 1; Index <= 600; ++Index) { Text += "line" + std::to_string(Index) + "\n"; }
	WriteProjectFile(TEXT("Source/Game/Long.cpp"), Text);
	WriteProjectFile(TEXT("Source/Game/Empty.cpp"), "");
	const struct { const TCHAR* Body; const TCHAR* Header; int32 Offset; int32 Limit; bool bTruncated; } Cases[] = {
		{ TEXT("{\"mode\":\"RAW\",\"file\":\"Game/Long.cpp\"}"), TEXT("// Long.cpp (600 lines) \u2014 showing lines 1-200\n\n1: line1\n"), 0, 200, true },
		{ TEXT("{\"mode\":\"raw\",\"file\":\"Game/Long.cpp\",\"offset\":-3,\"limit\":0}"), TEXT("// Long.cpp (600 lines) \u2014 showing lines 1-200\n\n"), 0, 200, true },
		{ TEXT("{\"mode\":\"raw\",\"file\":\"Game/Long.cpp\",\"offset\":10.7,\"limit\":1000}"), TEXT("// Long.cpp (600 lines) \u2014 showing lines 11-510\n\n11: line11\n"), 10, 500, true },
		{ TEXT("{\"mode\":\"raw\",\"file\":\"Game/Long.cpp\",\"offset\":9999}"), TEXT("// Long.cpp (600 lines) \u2014 showing lines 600-600\n\n600: line600\n"), 599, 200, false },
		{ TEXT("{\"mode\":\"raw\",\"file\":\"Game/Empty.cpp\",\"offset\":4}"), TEXT("// Empty.cpp (0 lines) \u2014 showing lines 1-0\n\n"), 0, 200, false },
	};
	for (const auto& Case : Cases)
	{
		const FToolAnswer Answer = Read(Case.Body);
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
		// StartsWith ignores case unless told otherwise. Left(120) only keeps a failure message
		// short.
		EXPECT_TRUE(Result(Answer).StartsWith(Case.Header, ESearchCase::CaseSensitive)) << Utf8(Case.Body) << "\n" << Utf8(Result(Answer).Left(120));
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("offset")), Case.Offset) << Utf8(Case.Body);
		EXPECT_EQ(Answer.Data->GetNumberField(TEXT("limit")), Case.Limit) << Utf8(Case.Body);
		EXPECT_EQ(Answer.Data->GetBoolField(TEXT("truncated")), Case.bTruncated) << Utf8(Case.Body);
	}
}

TEST_F(FReadSourceTest, FilesOutsideTheSourceRootsAreRefused)
{
	WriteProjectFile(TEXT("Source/Game/Door.h"), DoorHeader);
	const FString Outside = WriteProjectFile(TEXT("Secret.h"), "secret\n");
	// The folder name begins with "Source", so comparing paths as plain strings, without a
	// separator at the end, would wrongly place this file inside the root.
	const FString Sibling = WriteProjectFile(TEXT("SourceExtra/Other.h"), "other\n");
	// Differs from the source root only in case. On a case-sensitive file system it is another
	// folder, so the root comparison must respect case.
	const FString LowerSibling = WriteProjectFile(TEXT("source/Lower.h"), "lower\n");
	WriteProjectFile(TEXT("Config/Game.ini"), "[x]\n");
	// A link inside a source root that points out of it.
	const FString Link = FPaths::Combine(ProjectDir, TEXT("Source/Game/Escape.h"));
	ASSERT_EQ(::symlink(Utf8(Outside).c_str(), Utf8(Link).c_str()), 0);
	const FString LinkedFolder = FPaths::Combine(ProjectDir, TEXT("Source/Outer"));
	ASSERT_EQ(::symlink(Utf8(ProjectDir).c_str(), Utf8(LinkedFolder).c_str()), 0);

	// A relative path is also read from the source root. Game/../../Secret.h climbs from
	// Source/Game to the project folder and is denied, while Config/Game.ini has a reading below
	// Source, where no such file exists. Source/Outer/Missing.h is denied although the file is
	// absent, so the linked folder has to be resolved even when its last part is not there.
	const struct { FString File; const TCHAR* Code; } Cases[] = {
		{ Outside, TEXT("ACCESS_DENIED") },
		// Scope is judged before existence: whether a file exists outside the roots never shows.
		{ TEXT("Secret.h"), TEXT("FILE_NOT_FOUND") }, // it has a reading inside the project's source root, where it does not exist
		{ TEXT("Game/../../Secret.h"), TEXT("ACCESS_DENIED") },
		{ TEXT("Game/../../Missing.h"), TEXT("ACCESS_DENIED") },
		{ FPaths::Combine(Root.Path(), TEXT("Nowhere/Missing.h")), TEXT("ACCESS_DENIED") },
		{ FPaths::Combine(ProjectDir, TEXT("Source/Outer/Missing.h")), TEXT("ACCESS_DENIED") },
		{ Sibling, TEXT("ACCESS_DENIED") },
		{ LowerSibling, TEXT("ACCESS_DENIED") },
		{ TEXT("Game/Escape.h"), TEXT("ACCESS_DENIED") },
		{ TEXT("Outer/Secret.h"), TEXT("ACCESS_DENIED") },
		{ TEXT("Config/Game.ini"), TEXT("FILE_NOT_FOUND") },
		{ TEXT("Game/Missing.h"), TEXT("FILE_NOT_FOUND") },
		{ TEXT(""), TEXT("FILE_NOT_FOUND") },
	};
	for (const auto& Case : Cases)
	{
		const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetStringField(TEXT("mode"), TEXT("raw"));
		Body->SetStringField(TEXT("file"), Case.File);
		const FToolAnswer Answer = Call(&FOrvaneAIModule::HandleReadSource, Body);
		EXPECT_FALSE(Answer.bSuccess) << Utf8(Case.File);
		EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.File);
		if (Answer.ErrorCode == TEXT("ACCESS_DENIED")) { EXPECT_EQ(Answer.Message, TEXT("File is outside allowed source directories")); }
		if (Answer.ErrorCode == TEXT("FILE_NOT_FOUND"))
		{
			// The path is repeated as the caller sent it, not in a resolved form that would reveal
			// where it was looked for.
			EXPECT_EQ(Answer.Message, TEXT("Source file not found: ") + Case.File);
			EXPECT_EQ(Answer.Suggestions.Num(), 2);
		}
	}
	// Unlike read_logs, which falls back to defaults, this tool refuses a body that it cannot
	// parse.
	EXPECT_EQ(CallWithText(&FOrvaneAIModule::HandleReadSource, TEXT("nope")).Message, TEXT("Could not parse request body"));
}

TEST_F(FReadSourceTest, FindListsSortedMatchesThatResolveBack)
{
	// Only two of these five files may be listed. The .generated.h file, the .txt file and the one
	// under Source/Developer have to be left out, although the pattern fits all of their names.
	WriteEngineFile(TEXT("Source/Runtime/Engine/Widget.h"), "a\n");
	WriteEngineFile(TEXT("Source/Editor/UnrealEd/awidget.cpp"), "bb\n");
	WriteEngineFile(TEXT("Source/Runtime/Engine/Widget.generated.h"), "c\n");
	WriteEngineFile(TEXT("Source/Runtime/Engine/Widget.txt"), "d\n");
	WriteEngineFile(TEXT("Source/Developer/Widget.h"), "e\n");

	FToolAnswer Answer = Read(TEXT("{\"mode\":\"find\",\"scope\":\"engine\",\"pattern\":\"*idget*\"}"));
	ASSERT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);
	// Sorted by path, Editor comes before Runtime, although the files were written in the opposite
	// order. The sizes include the newline, so "bb\n" is 3 bytes.
	EXPECT_EQ(Utf8(Result(Answer)), Utf8(TEXT("Found 2 files matching \"*idget*\" in engine:\n\n"
		"Source/Editor/UnrealEd/awidget.cpp (3 bytes)\nSource/Runtime/Engine/Widget.h (2 bytes)\n")));
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("count")), 2);

	// The limit shortens the list but not the number found, which stays 2 in both the heading and
	// the total field.
	Answer = Read(TEXT("{\"mode\":\"find\",\"scope\":\"engine\",\"pattern\":\"*idget*\",\"limit\":1}"));
	EXPECT_TRUE(Result(Answer).StartsWith(TEXT("Found 2 files matching \"*idget*\" in engine (showing first 1):\n\n"))) << Utf8(Result(Answer));
	EXPECT_EQ(Answer.Data->GetNumberField(TEXT("total")), 2);

	// The path is copied from the listing above: what find prints must work as the file argument
	// in the same scope.
	Answer = Read(TEXT("{\"mode\":\"raw\",\"scope\":\"engine\",\"file\":\"Source/Runtime/Engine/Widget.h\"}"));
	EXPECT_TRUE(Answer.bSuccess) << Utf8(Answer.Raw);

	// Finding nothing is told in the result text, not through an error code. With no scope given,
	// the project is searched.
	Answer = Read(TEXT("{\"mode\":\"find\",\"pattern\":\"Nothing*.h\"}"));
	EXPECT_EQ(Result(Answer), TEXT("No files matching \"Nothing*.h\" found in project scope."));

	// Each of these would match every name. The padded " *.* " is refused only if the pattern is
	// trimmed first, and "Find" shows that the mode ignores case.
	for (const TCHAR* Pattern : { TEXT(""), TEXT("*"), TEXT(" *.* "), TEXT("**") })
	{
		const TSharedRef<FJsonObject> Body = MakeShared<FJsonObject>();
		Body->SetStringField(TEXT("mode"), TEXT("Find"));
		Body->SetStringField(TEXT("pattern"), Pattern);
		Answer = Call(&FOrvaneAIModule::HandleReadSource, Body);
		EXPECT_EQ(Answer.ErrorCode, TEXT("PATTERN_TOO_BROAD")) << Utf8(Pattern);
	}
}

TEST_F(FReadSourceTest, PluginScopeIsThePluginsRealFolder)
{
	// The served layout: the project's plugin folder links to the build's, whose Source links to the sources.
	const FString Sources = FPaths::Combine(Root.Path(), TEXT("Repo/Source"));
	const FString Header = FPaths::Combine(Sources, TEXT("OrvaneAI/Private/ToolHeader.h"));
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Header), true);
	UE::StandIn::Test::WriteFileBytes(Utf8(Header), "UCLASS()\nclass UTool : public UObject {};\n");
	const FString Build = FPaths::Combine(Root.Path(), TEXT("Build/OrvaneAI"));
	IFileManager::Get().MakeDirectory(*Build, true);
	UE::StandIn::Test::WriteFileBytes(Utf8(FPaths::Combine(Build, TEXT("OrvaneAI.uplugin"))), "{\"FileVersion\": 3, \"FriendlyName\": \"OrvaneAI\"}");
	// First of two links. Together with the one below, Plugins/OrvaneAI/Source leads through the
	// build folder to Repo/Source, and neither of those lies under the project folder.
	ASSERT_EQ(::symlink(Utf8(Sources).c_str(), Utf8(FPaths::Combine(Build, TEXT("Source"))).c_str()), 0);
	IFileManager::Get().MakeDirectory(*FPaths::Combine(ProjectDir, TEXT("Plugins")), true);
	ASSERT_EQ(::symlink(Utf8(Build).c_str(), Utf8(FPaths::Combine(ProjectDir, TEXT("Plugins/OrvaneAI"))).c_str()), 0);
	// Another linked plugin folder stays out of scope: only this plugin's own sources are let in.
	const FString Elsewhere = WriteEngineFile(TEXT("../Elsewhere/Source/Other.h"), "other\n");
	// The same kind of link for a different plugin, so being linked from the Plugins folder cannot
	// be enough to gain access.
	ASSERT_EQ(::symlink(Utf8(FPaths::Combine(Root.Path(), TEXT("Elsewhere"))).c_str(), Utf8(FPaths::Combine(ProjectDir, TEXT("Plugins/Other"))).c_str()), 0);

	// A null Code marks a request that must succeed, with Contains found in its result. The search
	// for *.h counts 1, so it follows this plugin's links but does not list Other.h.
	const struct { const TCHAR* Body; const TCHAR* Code; const TCHAR* Contains; } Cases[] = {
		{ TEXT(R"({"mode":"raw","scope":"plugins","file":"OrvaneAI/Source/OrvaneAI/Private/ToolHeader.h"})"), nullptr, TEXT("1: UCLASS()") },
		{ TEXT(R"({"mode":"find","scope":"plugins","pattern":"*.h"})"), nullptr, TEXT("Found 1 files matching \"*.h\" in plugins") },
		{ TEXT(R"({"mode":"raw","scope":"plugins","file":"Other/Source/Other.h"})"), TEXT("ACCESS_DENIED"), nullptr },
	};
	for (const auto& Case : Cases)
	{
		const FToolAnswer Answer = Read(Case.Body);
		if (Case.Code)
		{
			// A refused request has no result to look at, so the remaining checks are skipped.
			EXPECT_EQ(Answer.ErrorCode, Case.Code) << Utf8(Case.Body);
			continue;
		}
		ASSERT_TRUE(Answer.bSuccess) << Utf8(Case.Body) << Utf8(Answer.Raw);
		EXPECT_TRUE(Result(Answer).Contains(Case.Contains)) << Utf8(Result(Answer));
	}
	// Confirms that the refused file does exist, so the denial above was not caused by a missing
	// file.
	EXPECT_TRUE(IFileManager::Get().FileExists(*Elsewhere));
}
