// Release check and update installation: the release service's fixed https addresses are answered by the HTTP
// client's fake transport; the plugin folder, the package and the swaps are real files.
#include "AccountTestSupport.h"

#include "OrvaneAIUpdater.h"

#include "StandIn/HttpFakeTransport.h"
#include "StandIn/LogCapture.h"
#include "UnrealEdMisc.h"

using namespace OrvaneAccountTest;
using UE::StandIn::FFakeHttpReply;
using UE::StandIn::FHttpFakeTransport;

namespace
{
	const TCHAR* const PackageUrl = TEXT("https://downloads.example.test/OrvaneAI-2.0.0.zip");

	uint32 Crc32(const std::string& Bytes)
	{
		uint32 Crc = 0xFFFFFFFFu;
		for (const unsigned char Byte : Bytes)
		{
			Crc ^= Byte;
			for (int Bit = 0; Bit < 8; ++Bit) { Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u))); }
		}
		return ~Crc;
	}

	void Put16(std::string& Out, uint32 Value) { Out.push_back(char(Value & 0xFF)); Out.push_back(char((Value >> 8) & 0xFF)); }
	void Put32(std::string& Out, uint32 Value) { Put16(Out, Value & 0xFFFF); Put16(Out, Value >> 16); }

	/** A zip archive of stored (uncompressed) entries, names exactly as given. */
	std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& Entries)
	{
		std::string Archive;
		std::string Central;
		for (const auto& [Name, Data] : Entries)
		{
			const uint32 Offset = (uint32)Archive.size();
			const uint32 Crc = Crc32(Data);
			Put32(Archive, 0x04034b50); Put16(Archive, 20); Put16(Archive, 0); Put16(Archive, 0); Put16(Archive, 0); Put16(Archive, 0);
			Put32(Archive, Crc); Put32(Archive, (uint32)Data.size()); Put32(Archive, (uint32)Data.size());
			Put16(Archive, (uint32)Name.size()); Put16(Archive, 0);
			Archive += Name;
			Archive += Data;
			Put32(Central, 0x02014b50); Put16(Central, 20); Put16(Central, 20); Put16(Central, 0); Put16(Central, 0); Put16(Central, 0); Put16(Central, 0);
			Put32(Central, Crc); Put32(Central, (uint32)Data.size()); Put32(Central, (uint32)Data.size());
			Put16(Central, (uint32)Name.size()); Put16(Central, 0); Put16(Central, 0); Put16(Central, 0); Put16(Central, 0); Put32(Central, 0);
			Put32(Central, Offset);
			Central += Name;
		}
		const uint32 CentralOffset = (uint32)Archive.size();
		Archive += Central;
		Put32(Archive, 0x06054b50); Put16(Archive, 0); Put16(Archive, 0); Put16(Archive, (uint32)Entries.size()); Put16(Archive, (uint32)Entries.size());
		Put32(Archive, (uint32)Central.size()); Put32(Archive, CentralOffset); Put16(Archive, 0);
		return Archive;
	}

	TArray<uint8> ToBytes(const std::string& Text) { return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), (int32)Text.size()); }

	FString ReadText(const FString& Path)
	{
		FString Text;
		return FFileHelper::LoadFileToString(Text, *Path) ? Text : FString(TEXT("<missing>"));
	}

	class FUpdaterTest : public FAccountTest
	{
	protected:
		void SetUp() override
		{
			FAccountTest::SetUp();
			FHttpFakeTransport::Reset();
			PluginDir = Project.Path() / TEXT("Plugins") / TEXT("OrvaneAI");
			Write(PluginDir / TEXT("OrvaneAI.uplugin"), TEXT("{\"FileVersion\": 3, \"VersionName\": \"1.0.0\", \"EnabledByDefault\": true}"));
			Write(PluginDir / TEXT("Binaries/Mac/UnrealEditor-OrvaneAI.dylib"), TEXT("OLD-DYLIB"));
		}
		void TearDown() override
		{
			FHttpFakeTransport::Reset();
			FAccountTest::TearDown();
		}
		static void Write(const FString& Path, const FString& Text) { ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path)); }

		FOrvaneAIUpdateInfo Check(const std::string& Manifest, int32 Status = 200)
		{
			FHttpFakeTransport::Reset();
			FHttpFakeTransport::AddReply(TEXT("GET"), FOrvaneAIUpdater::ManifestUrl, FFakeHttpReply::Text(Status, Str(Manifest)));
			TOptional<FOrvaneAIUpdateInfo> Info;
			FOrvaneAIUpdater::CheckAsync([&](FOrvaneAIUpdateInfo Result) { Info = Result; });
			PumpUntil([&]() { return Info.IsSet(); });
			return Info.Get(FOrvaneAIUpdateInfo());
		}
		/** Offers the package through a release check, serves it, installs it and returns (ok, error). */
		TPair<bool, FString> Install(const std::string& Package, int64 ManifestSize)
		{
			Check("{\"latest\":{\"version\":\"2.0.0\",\"assets\":[{\"engine\":\"5.8\",\"platform\":\"Mac\",\"url\":\"" + Utf8(PackageUrl) +
				"\",\"size\":" + std::to_string(ManifestSize) + "}]}}");
			FHttpFakeTransport::AddReply(TEXT("GET"), PackageUrl, FFakeHttpReply::Bytes(200, ToBytes(Package)));
			TOptional<TPair<bool, FString>> Result;
			FOrvaneAIUpdater::InstallAsync(PackageUrl, [&](bool bOk, FString Error) { Result = TPair<bool, FString>(bOk, Error); });
			PumpUntil([&]() { return Result.IsSet(); });
			return Result.Get(TPair<bool, FString>(false, TEXT("no answer")));
		}
		FString PendingZip() const { return PluginDir / TEXT("Intermediate/Update/pending.zip"); }

		FString PluginDir;
	};
}

TEST(UpdaterVersions, CompareVersions)
{
	struct FCase { const TCHAR* A; const TCHAR* B; int32 Expected; };
	const FCase Cases[] = {
		{ TEXT("v1.2.3"), TEXT("1.2.3"), 0 }, { TEXT(" V1.2.3 "), TEXT("1.2.3"), 0 },
		{ TEXT("1.2.10"), TEXT("1.2.9"), 1 }, { TEXT("1.10.0"), TEXT("1.9.9"), 1 }, { TEXT("2.0.0"), TEXT("1.99.99"), 1 },
		{ TEXT("1.2"), TEXT("1.2.0"), 0 }, { TEXT("1"), TEXT("1.0.0"), 0 }, { TEXT("1..2"), TEXT("1.2.0"), 0 },
		{ TEXT("1.2.3-beta"), TEXT("1.2.3"), 0 }, { TEXT("1.2.3-rc.1"), TEXT("1.2.3"), 0 }, { TEXT("1.2.3.9"), TEXT("1.2.3"), 0 },
		{ TEXT("1.2.3+build5"), TEXT("1.2.3"), 0 }, { TEXT(""), TEXT("0.0.1"), -1 }, { TEXT("abc"), TEXT("0.0.0"), 0 },
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FOrvaneAIUpdater::CompareVersionsForTest(Case.A, Case.B), Case.Expected) << Utf8(Case.A) << " vs " << Utf8(Case.B);
		EXPECT_EQ(FOrvaneAIUpdater::CompareVersionsForTest(Case.B, Case.A), -Case.Expected) << Utf8(Case.B) << " vs " << Utf8(Case.A);
	}
	EXPECT_EQ(FOrvaneAIUpdater::GetCurrentEngineVersion(), TEXT("5.8"));
}

TEST_F(FUpdaterTest, CheckPicksThePackageForThisEngineAndPlatform)
{
	const FOrvaneAIUpdateInfo Info = Check(R"({"latest":{"version":"v1.1.0","notes":"Fixes","assets":[
		{"engine":"5.7","platform":"Mac","url":"https://x/57.zip","size":1},
		"not an object",
		{"engine":"5.8","platform":"mac","url":"","size":2},
		{"engine":"5.8","platform":"mac","url":"https://x/58.zip","size":3}]}})");
	EXPECT_TRUE(Info.Error.IsEmpty()) << Utf8(Info.Error);
	EXPECT_EQ(Info.CurrentVersion, TEXT("1.0.0"));
	EXPECT_EQ(Info.LatestVersion, TEXT("v1.1.0"));
	EXPECT_EQ(Info.Notes, TEXT("Fixes"));
	EXPECT_TRUE(Info.bHasUpdate);
	EXPECT_TRUE(Info.bHasMatchingAsset);
	EXPECT_EQ(Info.Url, TEXT("https://x/58.zip"));
	EXPECT_EQ(Info.Size, 3);

	const UE::StandIn::FRecordedHttpRequest Request = FHttpFakeTransport::GetRecordedRequests().Last();
	EXPECT_EQ(Request.GetHeaderNames(), (TArray<FString>{ TEXT("Accept"), TEXT("Cache-Control") }));
	EXPECT_EQ(Request.GetHeader(TEXT("Cache-Control")), TEXT("no-cache"));

	const FOrvaneAIUpdateInfo Same = Check(R"({"latest":{"version":"1.0.0","assets":[{"engine":"5.8","platform":"Mac","url":"https://x/a.zip"}]}})");
	EXPECT_FALSE(Same.bHasUpdate);
	EXPECT_FALSE(Same.bHasMatchingAsset);
	EXPECT_TRUE(Same.Url.IsEmpty());
}

TEST_F(FUpdaterTest, CheckFailures)
{
	EXPECT_EQ(Check("{}", 503).Error, TEXT("Manifest HTTP 503."));
	EXPECT_EQ(Check("[]").Error, TEXT("Manifest JSON parse failed."));
	EXPECT_EQ(Check(R"({"latest":"1.0"})").Error, TEXT("Manifest missing 'latest' field."));
	EXPECT_EQ(Check(R"({"latest":{"notes":"n"}})").Error, TEXT("Manifest 'latest.version' missing."));
	FHttpFakeTransport::Reset();
	FHttpFakeTransport::AddReply(TEXT("GET"), FOrvaneAIUpdater::ManifestUrl, FFakeHttpReply::NoConnection());
	TOptional<FOrvaneAIUpdateInfo> Info;
	FOrvaneAIUpdater::CheckAsync([&](FOrvaneAIUpdateInfo Result) { Info = Result; });
	PumpUntil([&]() { return Info.IsSet(); });
	EXPECT_EQ(Info->Error, TEXT("Network error fetching update manifest."));
	EXPECT_EQ(Info->CurrentVersion, TEXT("1.0.0"));
}

TEST_F(FUpdaterTest, ApplySwapsDataFirstAndKeepsOldCopies)
{
	Write(PluginDir / TEXT("OrvaneAI.uplugin"), TEXT("OLD-UPLUGIN"));
	const FString Staged = Project.Path() / TEXT("staged");
	Write(Staged / TEXT("OrvaneAI/OrvaneAI.uplugin"), TEXT("NEW-UPLUGIN"));
	Write(Staged / TEXT("OrvaneAI/Binaries/Mac/UnrealEditor-OrvaneAI.dylib"), TEXT("NEW-DYLIB"));
	Write(Staged / TEXT("OrvaneAI/Brand/New/File.txt"), TEXT("NEW-FILE"));

	FString Error;
	ASSERT_TRUE(FOrvaneAIUpdater::ApplyStagedTreeForTest(Staged, PluginDir, Error)) << Utf8(Error);
	EXPECT_TRUE(Error.IsEmpty());
	EXPECT_EQ(ReadText(PluginDir / TEXT("OrvaneAI.uplugin")), TEXT("NEW-UPLUGIN"));
	EXPECT_EQ(ReadText(PluginDir / TEXT("OrvaneAI.uplugin.old")), TEXT("OLD-UPLUGIN"));
	EXPECT_EQ(ReadText(PluginDir / TEXT("Binaries/Mac/UnrealEditor-OrvaneAI.dylib")), TEXT("NEW-DYLIB"));
	EXPECT_EQ(ReadText(PluginDir / TEXT("Binaries/Mac/UnrealEditor-OrvaneAI.dylib.old")), TEXT("OLD-DYLIB"));
	EXPECT_EQ(ReadText(PluginDir / TEXT("Brand/New/File.txt")), TEXT("NEW-FILE"));
	EXPECT_FALSE(IFileManager::Get().FileExists(*(PluginDir / TEXT("Brand/New/File.txt.old"))));
}

TEST_F(FUpdaterTest, ApplyRollsBackWhenALaterFileIsRefused)
{
	Write(PluginDir / TEXT("OrvaneAI.uplugin"), TEXT("FIRST"));
	const FString Staged = Project.Path() / TEXT("staged");
	Write(Staged / TEXT("OrvaneAI/OrvaneAI.uplugin"), TEXT("SECOND"));
	Write(Staged / TEXT("OrvaneAI/Binaries/Mac/foo..bar.dylib"), TEXT("X"));

	UE::StandIn::FLogCapture Log;
	FString Error;
	EXPECT_FALSE(FOrvaneAIUpdater::ApplyStagedTreeForTest(Staged, PluginDir, Error));
	EXPECT_EQ(Error, TEXT("Refusing unsafe staged path: Binaries/Mac/foo..bar.dylib"));
	EXPECT_EQ(ReadText(PluginDir / TEXT("OrvaneAI.uplugin")), TEXT("FIRST"));
	EXPECT_FALSE(IFileManager::Get().FileExists(*(PluginDir / TEXT("OrvaneAI.uplugin.old"))));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIUpdater"), ELogVerbosity::Warning, TEXT("Apply failed mid-stream — rolling back 1 swap(s).")));
}

TEST_F(FUpdaterTest, InstallRefusalsBeforeTheDownload)
{
	TOptional<TPair<bool, FString>> Result;
	auto Capture = [&](bool bOk, FString Error) { Result = TPair<bool, FString>(bOk, Error); };

	Write(PendingZip(), TEXT("left over"));
	FOrvaneAIUpdater::InstallAsync(TEXT("http://downloads.example.test/a.zip"), Capture);
	ASSERT_TRUE(Result.IsSet());
	EXPECT_FALSE(Result->Key);
	EXPECT_TRUE(Result->Value.Contains(TEXT("https")));
	EXPECT_TRUE(IFileManager::Get().FileExists(*PendingZip())) << "nothing is deleted before the address is accepted";

	FHttpFakeTransport::AddReply(TEXT("GET"), PackageUrl, FFakeHttpReply::Bytes(200, ToBytes("zip")).WithDelay(0.3));
	TOptional<TPair<bool, FString>> First;
	FOrvaneAIUpdater::InstallAsync(PackageUrl, [&](bool bOk, FString Error) { First = TPair<bool, FString>(bOk, Error); });
	Result.Reset();
	FOrvaneAIUpdater::InstallAsync(PackageUrl, Capture);
	ASSERT_TRUE(Result.IsSet());
	EXPECT_EQ(Result->Value, TEXT("An install is already in progress."));
	PumpUntil([&]() { return First.IsSet(); });
	EXPECT_FALSE(First->Key) << "no release check offered this package";
	EXPECT_FALSE(IFileManager::Get().FileExists(*PendingZip()));
}

TEST_F(FUpdaterTest, InstallChecksTheSizeThenUnpacksAndSwaps)
{
	const std::string Package = MakeZip({ { "OrvaneAI/", "" }, { "OrvaneAI/OrvaneAI.uplugin", "NEW-UPLUGIN" },
		{ "OrvaneAI/Binaries/Mac/UnrealEditor-OrvaneAI.dylib", "NEW-DYLIB" } });

	const TPair<bool, FString> WrongSize = Install(Package, (int64)Package.size() + 1);
	EXPECT_FALSE(WrongSize.Key);
	EXPECT_TRUE(WrongSize.Value.Contains(TEXT("manifest"))) << Utf8(WrongSize.Value);
	EXPECT_FALSE(IFileManager::Get().FileExists(*PendingZip()));

	UE::StandIn::FLogCapture Log;
	const TPair<bool, FString> Installed = Install(Package, (int64)Package.size());
	ASSERT_TRUE(Installed.Key) << Utf8(Installed.Value);
	EXPECT_TRUE(Installed.Value.IsEmpty());
	EXPECT_EQ(ReadText(PluginDir / TEXT("OrvaneAI.uplugin")), TEXT("NEW-UPLUGIN"));
	EXPECT_EQ(ReadText(PluginDir / TEXT("Binaries/Mac/UnrealEditor-OrvaneAI.dylib")), TEXT("NEW-DYLIB"));
	EXPECT_EQ(ReadText(PluginDir / TEXT("Binaries/Mac/UnrealEditor-OrvaneAI.dylib.old")), TEXT("OLD-DYLIB"));
	EXPECT_FALSE(IFileManager::Get().FileExists(*PendingZip()));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIUpdater"), ELogVerbosity::Log, TEXT("Update installed. Restart required.")));
}

TEST_F(FUpdaterTest, InstallRefusesEscapingEntriesBeforeAnySwap)
{
	for (const std::string& Name : { std::string("OrvaneAI/../../evil.txt"), std::string("/etc/evil.txt"), std::string("C:evil.txt") })
	{
		const std::string Package = MakeZip({ { "OrvaneAI/OrvaneAI.uplugin", "NEW" }, { Name, "EVIL" } });
		const TPair<bool, FString> Result = Install(Package, (int64)Package.size());
		EXPECT_FALSE(Result.Key) << Name;
		EXPECT_EQ(Result.Value, TEXT("Refusing unsafe path in zip: ") + Str(Name));
		EXPECT_NE(ReadText(PluginDir / TEXT("OrvaneAI.uplugin")), TEXT("NEW")) << Name;
	}
	EXPECT_FALSE(IFileManager::Get().FileExists(*(Project.Path() / TEXT("evil.txt"))));

	const std::string Garbage = "this is not a zip archive at all";
	EXPECT_EQ(Install(Garbage, (int64)Garbage.size()).Value, TEXT("Downloaded zip is invalid or corrupt."));
}

TEST_F(FUpdaterTest, CleanupRemovesOldCopiesWhoseNewFileExists)
{
	Write(PluginDir / TEXT("a.txt"), TEXT("new"));
	Write(PluginDir / TEXT("a.txt.old"), TEXT("old"));
	Write(PluginDir / TEXT("Sub/b.txt.old"), TEXT("only copy"));
	Write(PendingZip(), TEXT("zip"));

	UE::StandIn::FLogCapture Log;
	FOrvaneAIUpdater::CleanupStaleFiles();
	EXPECT_FALSE(IFileManager::Get().FileExists(*(PluginDir / TEXT("a.txt.old"))));
	EXPECT_TRUE(IFileManager::Get().FileExists(*(PluginDir / TEXT("Sub/b.txt.old"))));
	EXPECT_FALSE(IFileManager::Get().FileExists(*PendingZip()));
	EXPECT_TRUE(Log.ContainsText(TEXT("live file missing, this .old may be the only copy.")));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIUpdater"), ELogVerbosity::Log, TEXT("Cleanup: removed 1 post-update .old files, preserved 1 (live missing).")));

	IFileManager::Get().Delete(*(PluginDir / TEXT("Sub/b.txt.old")));
	Log.Clear();
	FOrvaneAIUpdater::CleanupStaleFiles();
	EXPECT_TRUE(Log.GetLines().IsEmpty());
}

TEST_F(FUpdaterTest, RestartAsksTheEditorWithAWarning)
{
	const int32 Before = FUnrealEdMisc::Get().GetRestartRequestCount();
	FOrvaneAIUpdater::RestartEditor();
	EXPECT_EQ(FUnrealEdMisc::Get().GetRestartRequestCount(), Before + 1);
	EXPECT_TRUE(FUnrealEdMisc::Get().GetLastRestartWarned());
	EXPECT_FALSE(FUnrealEdMisc::Get().GetLastRestartProject().IsSet());
}
