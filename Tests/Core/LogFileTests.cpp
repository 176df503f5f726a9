#include "CoreMinimal.h"
#include "Misc/OutputDeviceFile.h"
#include "Misc/OutputDeviceHelper.h"
#include "StandIn/Clock.h"
#include "TestSupport.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <thread>

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	const FDateTime FixedTime(2024, 3, 5, 7, 8, 9, 12);

	void AdvanceFrameCounterTo(uint64 Remainder)
	{
		while (GFrameCounter % 1000 != Remainder) { AdvanceFrameCounter(); }
	}

	std::string Utf8(const FString& S) { return TCHAR_TO_UTF8(*S); }
}

TEST(LogLineFormatTest, TimestampFrameCategoryAndVerbosity)
{
	FScopedFrozenClock Clock(FixedTime);
	struct FCase { uint64 Frame; ELogVerbosity::Type Verbosity; const TCHAR* Category; const TCHAR* Message; const TCHAR* Expected; };
	const FCase Cases[] = {
		{ 7, ELogVerbosity::Log, TEXT("LogOrvaneAI"), TEXT("Orvane starting up..."), TEXT("[2024.03.05-07.08.09:012][  7]LogOrvaneAI: Orvane starting up...") },
		{ 42, ELogVerbosity::Warning, TEXT("LogTemp"), TEXT("careful"), TEXT("[2024.03.05-07.08.09:012][ 42]LogTemp: Warning: careful") },
		{ 999, ELogVerbosity::Error, TEXT("LogTemp"), TEXT("broken"), TEXT("[2024.03.05-07.08.09:012][999]LogTemp: Error: broken") },
		{ 0, ELogVerbosity::Display, TEXT("LogInit"), TEXT("shown"), TEXT("[2024.03.05-07.08.09:012][  0]LogInit: Display: shown") },
		{ 1, ELogVerbosity::Verbose, TEXT("LogTemp"), TEXT("v"), TEXT("[2024.03.05-07.08.09:012][  1]LogTemp: Verbose: v") },
		{ 2, ELogVerbosity::VeryVerbose, TEXT("LogTemp"), TEXT("vv"), TEXT("[2024.03.05-07.08.09:012][  2]LogTemp: VeryVerbose: vv") },
		{ 3, ELogVerbosity::Log, TEXT("None"), TEXT("no category"), TEXT("[2024.03.05-07.08.09:012][  3]no category") },
	};
	for (const FCase& Case : Cases)
	{
		AdvanceFrameCounterTo(Case.Frame);
		EXPECT_EQ(Utf8(FOutputDeviceHelper::FormatLogLine(Case.Verbosity, FName(Case.Category), Case.Message)), Utf8(Case.Expected));
	}
}

TEST(LogFileTest, WritesUtf8LinesWithBomAndLfFromAnyThread)
{
	FTempDir Temp;
	const FString Path = Temp.Path() / TEXT("Saved/Logs/Demo.log");
	FScopedFrozenClock Clock(FixedTime);
	AdvanceFrameCounterTo(5);
	{
		FOutputDeviceFile File(*Path);
		EXPECT_FALSE(File.IsOpened()) << "opened with the first line";
		File.Serialize(TEXT("Grüße → ok"), ELogVerbosity::Log, FName(TEXT("LogTemp")));
		std::thread([&] { File.Serialize(TEXT("from a worker"), ELogVerbosity::Warning, FName(TEXT("LogTemp"))); }).join();
		EXPECT_TRUE(File.IsOpened());
		// Written through: readable before the device closes.
		EXPECT_EQ(ReadFileBytes(Utf8(Path)),
			"\xEF\xBB\xBF"
			"[2024.03.05-07.08.09:012][  5]LogTemp: Gr\xC3\xBC\xC3\x9F" "e \xE2\x86\x92 ok\n"
			"[2024.03.05-07.08.09:012][  5]LogTemp: Warning: from a worker\n");
	}
}

TEST(LogFileTest, ExistingLogIsKeptAsBackupAndAppendModeContinuesTheFile)
{
	FTempDir Temp;
	const std::string Dir = Temp.PathUtf8() + "/Logs";
	std::filesystem::create_directories(Dir);
	WriteFileBytes(Dir + "/Demo.log", "previous session\n");
	FScopedFrozenClock Clock(FixedTime);
	{
		FOutputDeviceFile File(UTF8_TO_TCHAR((Dir + "/Demo.log").c_str()));
		File.Serialize(TEXT("new"), ELogVerbosity::Log, FName(TEXT("LogTemp")));
	}
	EXPECT_EQ(ReadFileBytes(Dir + "/Demo-backup-2024.03.05-07.08.09.log"), "previous session\n");
	const std::string Fresh = ReadFileBytes(Dir + "/Demo.log");
	EXPECT_EQ(Fresh.rfind("\xEF\xBB\xBF[", 0), 0u);

	{
		FOutputDeviceFile File(UTF8_TO_TCHAR((Dir + "/Demo.log").c_str()), false, true);
		File.Serialize(TEXT("appended"), ELogVerbosity::Log, FName(TEXT("LogTemp")));
	}
	const std::string Appended = ReadFileBytes(Dir + "/Demo.log");
	EXPECT_EQ(Appended.rfind(Fresh, 0), 0u) << "append keeps what was there";
	EXPECT_EQ(Appended.find("\xEF\xBB\xBF", 3), std::string::npos) << "no second byte-order mark";
	EXPECT_NE(Appended.find("LogTemp: appended\n"), std::string::npos);
}

TEST(LogFileTest, DeviceOnGLogReceivesUeLogLines)
{
	FTempDir Temp;
	const FString Path = Temp.Path() / TEXT("Game.log");
	FOutputDeviceFile File(*Path);
	GLog->AddOutputDevice(&File);
	UE_LOG(LogTemp, Display, TEXT("value=%d"), 12);
	GLog->RemoveOutputDevice(&File);
	UE_LOG(LogTemp, Display, TEXT("after removal"));
	File.Flush();
	const std::string Text = ReadFileBytes(Utf8(Path));
	EXPECT_NE(Text.find("]LogTemp: Display: value=12\n"), std::string::npos);
	EXPECT_EQ(Text.find("after removal"), std::string::npos);
}
