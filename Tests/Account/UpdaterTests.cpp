// Release check and update installation: the release service's fixed https addresses are answered by the HTTP
// client's fake transport; the plugin folder, the package and the swaps are real files.
#include "AccountTestSupport.h"

#include "Account/OrvaneAIUpdater.h"

#include "Misc/SecureHash.h"
#include "StandIn/HttpFakeTransport.h"
#include "StandIn/LogCapture.h"
#include "UnrealEdMisc.h"

#include <filesystem>
#include <functional>
#include <zip.h>

using namespace OrvaneAccountTest;
using UE::StandIn::FFakeHttpReply;
using UE::StandIn::FHttpFakeTransport;
using UE::StandIn::Test::ReadFileBytes;
using UE::StandIn::Test::WriteFileBytes;

namespace
{
	// The address that Offer puts in the manifest. Install scripts its reply for this same
	// address, and InstallOffered asks for it by default.
	const TCHAR* const PackageUrl = TEXT("https://downloads.example.test/OrvaneAI-2.0.0.zip");

	// Bitwise CRC-32 in the reflected form that zip headers record. The register starts at all
	// ones and is inverted at the end; without both steps the value would not match what a zip
	// reader computes, and the archives from MakeZip would be refused.
	uint32 Crc32(const std::string& Bytes)
	{
		uint32 Crc = 0xFFFFFFFFu;
		for (const unsigned char Byte : Bytes)
		{
			Crc ^= Byte;
			// The term 0u - (Crc & 1u) is all ones when the low bit is set and zero otherwise, so
			// the polynomial is mixed in only for a set bit, without a branch.
			for (int Bit = 0; Bit < 8; ++Bit) { Crc = (Crc >> 1) ^ (0xEDB88320u & (0u - (Crc & 1u))); }
		}
		return ~Crc;
	}

	// Zip numbers are little-endian, so the low byte goes first. Put32 builds on this: 0x04034b50
	// becomes the bytes 50 4B 03 04, which read "PK" and then 3, 4.
	void Put16(std::string& Out, uint32 Value) { Out.push_back(char(Value & 0xFF)); Out.push_back(char((Value >> 8) & 0xFF)); }
	void Put32(std::string& Out, uint32 Value) { Put16(Out, Value & 0xFFFF); Put16(Out, Value >> 16); }

	/** A zip archive of stored (uncompressed) entries, names exactly as given. */
	std::string MakeZip(const std::vector<std::pair<std::string, std::string>>& Entries)
	{
		std::string Archive;
		std::string Central;
		for (const auto& [Name, Data] : Entries)
		{
			// Taken before the local header is appended, because the central record must point at
			// the header's first byte.
			const uint32 Offset = (uint32)Archive.size();
			const uint32 Crc = Crc32(Data);
			// Local header: signature, version needed, flags, method 0 (stored), time and date.
			// These take 14 bytes, so the checksum that follows starts at byte 14.
			Put32(Archive, 0x04034b50); Put16(Archive, 20); Put16(Archive, 0); Put16(Archive, 0); Put16(Archive, 0); Put16(Archive, 0);
			// The checksum is at byte 14, the compressed size at 18 and the unpacked size at 22.
			// Both sizes are equal because the data is stored. WithFirstEntryField is called with
			// these offsets, so a change to this layout must be carried over there.
			Put32(Archive, Crc); Put32(Archive, (uint32)Data.size()); Put32(Archive, (uint32)Data.size());
			Put16(Archive, (uint32)Name.size()); Put16(Archive, 0);
			Archive += Name;
			Archive += Data;
			// The central record has one 16-bit version field more than the local header, so the
			// same three values sit two bytes later: checksum at 16, compressed size at 20,
			// unpacked size at 24.
			Put32(Central, 0x02014b50); Put16(Central, 20); Put16(Central, 20); Put16(Central, 0); Put16(Central, 0); Put16(Central, 0); Put16(Central, 0);
			Put32(Central, Crc); Put32(Central, (uint32)Data.size()); Put32(Central, (uint32)Data.size());
			Put16(Central, (uint32)Name.size()); Put16(Central, 0); Put16(Central, 0); Put16(Central, 0); Put16(Central, 0); Put32(Central, 0);
			Put32(Central, Offset);
			Central += Name;
		}
		// Must be read before the central records are appended, since the end record stores where
		// they begin.
		const uint32 CentralOffset = (uint32)Archive.size();
		Archive += Central;
		// End record: two disk numbers, the entry count twice, then the size and offset of the
		// central records and an empty comment. The counts are 16 bits wide, so this helper cannot
		// describe more than 65535 entries.
		Put32(Archive, 0x06054b50); Put16(Archive, 0); Put16(Archive, 0); Put16(Archive, (uint32)Entries.size()); Put16(Archive, (uint32)Entries.size());
		Put32(Archive, (uint32)Central.size()); Put32(Archive, CentralOffset); Put16(Archive, 0);
		return Archive;
	}

	/** A zip made with libzip: each entry deflated (fast level), Count copies of the same bytes under numbered names. */
	std::string MakeDeflatedZip(const std::string& NamePrefix, const std::string& Data, int Count)
	{
		zip_error_t Error;
		zip_error_init(&Error);
		zip_source_t* Target = zip_source_buffer_create(nullptr, 0, 0, &Error);
		zip_t* Archive = zip_open_from_source(Target, ZIP_TRUNCATE, &Error);
		// The archive takes over the caller's reference to the source and drops it on close. This
		// extra reference keeps the buffer alive so that the finished bytes can be read back
		// below.
		zip_source_keep(Target);
		for (int Index = 0; Index < Count; ++Index)
		{
			// The last argument 0 leaves ownership of the bytes with the caller. libzip reads them
			// only when the archive is closed, so Data has to stay alive until then.
			zip_source_t* Entry = zip_source_buffer(Archive, Data.data(), Data.size(), 0);
			// A single entry keeps the exact name, which lets a test look for it in an error. With
			// Count 3 and the prefix "OrvaneAI/f" the names are f0, f1 and f2, so no two entries
			// collide.
			const std::string Name = Count == 1 ? NamePrefix : NamePrefix + std::to_string(Index);
			const zip_int64_t Added = zip_file_add(Archive, Name.c_str(), Entry, ZIP_FL_ENC_UTF_8);
			zip_set_file_compression(Archive, (zip_uint64_t)Added, ZIP_CM_DEFLATE, 1);
		}
		// Compression and writing happen here; before this call the target buffer holds no
		// archive.
		zip_close(Archive);
		zip_source_open(Target);
		// The length is found by seeking to the end and asking for the position. The seek back to
		// the start is needed, or the read would begin at the end and give nothing.
		zip_source_seek(Target, 0, SEEK_END);
		const zip_int64_t Size = zip_source_tell(Target);
		zip_source_seek(Target, 0, SEEK_SET);
		std::string Bytes((size_t)Size, '\0');
		zip_source_read(Target, Bytes.data(), (zip_uint64_t)Size);
		zip_source_close(Target);
		// Gives up the reference that was kept above; the buffer goes with it, so the bytes must
		// have been copied out by now.
		zip_source_free(Target);
		zip_error_fini(&Error);
		return Bytes;
	}

	/** The first entry's record changed in both of its headers: 32-bit fields at these offsets of the local and central ones. */
	std::string WithFirstEntryField(std::string Zip, size_t LocalOffset, size_t CentralOffset, uint32 Value)
	{
		// The first match is taken as the first central record, so the entry data before it must
		// not contain these four bytes. LocalOffset needs no base because the first local header
		// starts at byte 0 of the archive.
		const size_t Central = Zip.find(std::string("PK\x01\x02", 4));
		for (const size_t At : { LocalOffset, Central + CentralOffset })
		{
			// Overwrites in place, low byte first as Put32 does. The archive keeps its length, so
			// the offsets in its records stay valid.
			for (int Byte = 0; Byte < 4; ++Byte) { Zip[At + Byte] = char((Value >> (8 * Byte)) & 0xFF); }
		}
		return Zip;
	}
	// Changes the recorded sizes but leaves the data and its checksum alone. For a stored entry
	// both sizes must change to keep agreeing with each other. For a deflated one only the
	// unpacked size changes, because the compressed size tells the reader how much of the stream
	// to take.
	std::string WithRecordedSize(const std::string& Zip, uint32 Size, bool bCompressedToo)
	{
		const std::string Unpacked = WithFirstEntryField(Zip, 22, 24, Size);
		return bCompressedToo ? WithFirstEntryField(Unpacked, 18, 20, Size) : Unpacked;
	}

	std::string Sha256Hex(const std::string& Bytes)
	{
		uint8 Digest[FSHA256::DigestSize];
		FSHA256::HashBuffer(Bytes.data(), Bytes.size(), Digest);
		return Utf8(BytesToHex(Digest, FSHA256::DigestSize));
	}

	// The length is passed explicitly, so zero bytes inside a package do not cut it short.
	TArray<uint8> ToBytes(const std::string& Text) { return TArray<uint8>(reinterpret_cast<const uint8*>(Text.data()), (int32)Text.size()); }

	// Gives a marker text for a file that cannot be read, so a missing file and an empty one are
	// told apart and a failed comparison shows which it was.
	FString ReadText(const FString& Path)
	{
		FString Text;
		return FFileHelper::LoadFileToString(Text, *Path) ? Text : FString(TEXT("<missing>"));
	}

	// Every test starts with an installed plugin, version 1.0.0, inside the test project. Replies
	// are scripted on the fake transport, and the asynchronous updater calls are pumped until
	// their callback has run.
	class FUpdaterTest : public FAccountTest
	{
	protected:
		void SetUp() override
		{
			FAccountTest::SetUp();
			// The transport's routes are shared by the whole process, so they are cleared both
			// before and after a test.
			FHttpFakeTransport::Reset();
			PluginDir = Project.Path() / TEXT("Plugins") / TEXT("OrvaneAI");
			// The version 1.0.0 is what a check reports as current and compares with the
			// manifest's version.
			Write(PluginDir / TEXT("OrvaneAI.uplugin"), TEXT("{\"FileVersion\": 3, \"VersionName\": \"1.0.0\", \"EnabledByDefault\": true}"));
			Write(PluginDir / TEXT("Binaries/Mac/UnrealEditor-OrvaneAI.dylib"), TEXT("OLD-DYLIB"));
		}
		void TearDown() override
		{
			FHttpFakeTransport::Reset();
			FAccountTest::TearDown();
		}
		// ASSERT_TRUE returns only from this function. A failed write marks the test as failed,
		// but the caller's next lines still run.
		static void Write(const FString& Path, const FString& Text) { ASSERT_TRUE(FFileHelper::SaveStringToFile(Text, *Path)); }

		// Clears the scripted routes first, so any reply for a package has to be added after this
		// call. If no answer arrives, the caller gets a default-constructed result.
		FOrvaneAIUpdateInfo Check(const std::string& Manifest, int32 Status = 200)
		{
			FHttpFakeTransport::Reset();
			FHttpFakeTransport::AddReply(TEXT("GET"), FOrvaneAIUpdater::ManifestUrl, FFakeHttpReply::Text(Status, Str(Manifest)));
			return RunCheck().Get(FOrvaneAIUpdateInfo());
		}
		/** One release check against whatever routes are scripted. */
		TOptional<FOrvaneAIUpdateInfo> RunCheck()
		{
			TOptional<FOrvaneAIUpdateInfo> Info;
			// The callback writes to a local by reference, which is why the function pumps until
			// the answer is there before it returns.
			FOrvaneAIUpdater::CheckAsync([&](FOrvaneAIUpdateInfo Result) { Info = Result; });
			PumpUntil([&]() { return Info.IsSet(); });
			return Info;
		}
		/** Offers the package through a release check, serves it, installs it and returns (ok, error). */
		TPair<bool, FString> Install(const std::string& Package, int64 ManifestSize, const std::string& ManifestExtra = std::string())
		{
			// The offer has to come first: it runs Check, which resets the transport and would
			// drop a package reply added earlier.
			Offer(ManifestSize, ManifestExtra);
			FHttpFakeTransport::AddReply(TEXT("GET"), PackageUrl, FFakeHttpReply::Bytes(200, ToBytes(Package)));
			return InstallOffered();
		}
		// Runs a check whose manifest matches this engine and platform, and drops the result: what
		// matters is that the updater now knows which package was offered. ManifestExtra is pasted
		// inside the asset object right after the size, so it must start with a comma, as in
		// ,"sha256":"...".
		void Offer(int64 ManifestSize, const std::string& ManifestExtra = std::string())
		{
			Check("{\"latest\":{\"version\":\"2.0.0\",\"assets\":[{\"engine\":\"5.8\",\"platform\":\"Mac\",\"url\":\"" + Utf8(PackageUrl) +
				"\",\"size\":" + std::to_string(ManifestSize) + ManifestExtra + "}]}}");
		}
		TPair<bool, FString> InstallOffered(const FString& Url = PackageUrl)
		{
			TOptional<TPair<bool, FString>> Result;
			FOrvaneAIUpdater::InstallAsync(Url, [&](bool bOk, FString Error) { Result = TPair<bool, FString>(bOk, Error); });
			PumpUntil([&]() { return Result.IsSet(); });
			// With no callback the result is a failure with its own text. Tests that look for a
			// particular error part therefore do not mistake a missing answer for the refusal they
			// expect.
			return Result.Get(TPair<bool, FString>(false, TEXT("no answer")));
		}
		FString PendingZip() const { return PluginDir / TEXT("Intermediate/Update/pending.zip"); }

		FString PluginDir;
	};
}

TEST(UpdaterVersions, CompareVersions)
{
	struct FCase { const TCHAR* A; const TCHAR* B; int32 Expected; };
	// Parts compare as numbers, so 1.2.10 is above 1.2.9. Missing parts count as zero, and a
	// fourth part or a suffix after - or + is ignored. An empty part is skipped and not read as
	// zero: 1..2 equals 1.2.0, not 1.0.2.
	const FCase Cases[] = {
		{ TEXT("v1.2.3"), TEXT("1.2.3"), 0 }, { TEXT(" V1.2.3 "), TEXT("1.2.3"), 0 },
		{ TEXT("1.2.10"), TEXT("1.2.9"), 1 }, { TEXT("1.10.0"), TEXT("1.9.9"), 1 }, { TEXT("2.0.0"), TEXT("1.99.99"), 1 },
		{ TEXT("1.2"), TEXT("1.2.0"), 0 }, { TEXT("1"), TEXT("1.0.0"), 0 }, { TEXT("1..2"), TEXT("1.2.0"), 0 },
		{ TEXT("1.2.3-beta"), TEXT("1.2.3"), 0 }, { TEXT("1.2.3-rc.1"), TEXT("1.2.3"), 0 }, { TEXT("1.2.3.9"), TEXT("1.2.3"), 0 },
		{ TEXT("1.2.3+build5"), TEXT("1.2.3"), 0 }, { TEXT(""), TEXT("0.0.1"), -1 }, { TEXT("abc"), TEXT("0.0.0"), 0 },
	};
	// Each pair is compared both ways and the sign must flip, so an error that shows in only one
	// argument order is caught too.
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FOrvaneAIUpdater::CompareVersionsForTest(Case.A, Case.B), Case.Expected) << Utf8(Case.A) << " vs " << Utf8(Case.B);
		EXPECT_EQ(FOrvaneAIUpdater::CompareVersionsForTest(Case.B, Case.A), -Case.Expected) << Utf8(Case.B) << " vs " << Utf8(Case.A);
	}
	// The manifests in the tests below name engine 5.8; with another value here none of their
	// packages would match.
	EXPECT_EQ(FOrvaneAIUpdater::GetCurrentEngineVersion(), TEXT("5.8"));
}

TEST_F(FUpdaterTest, CheckPicksThePackageForThisEngineAndPlatform)
{
	// Only the last asset qualifies: the first is for another engine, the second is not an object
	// and the third has no address. The sizes 1, 2 and 3 differ so that the result shows which one
	// was picked. The platform is written "mac" to show that its letter case does not matter.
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
	// The whole list is compared, so a header added to the request later fails here.
	EXPECT_EQ(Request.GetHeaderNames(), (TArray<FString>{ TEXT("Accept"), TEXT("Cache-Control") }));
	EXPECT_EQ(Request.GetHeader(TEXT("Cache-Control")), TEXT("no-cache"));

	// The asset fits this engine and platform, yet neither it nor its address is reported, because
	// the offered version equals the installed one.
	const FOrvaneAIUpdateInfo Same = Check(R"({"latest":{"version":"1.0.0","assets":[{"engine":"5.8","platform":"Mac","url":"https://x/a.zip"}]}})");
	EXPECT_FALSE(Same.bHasUpdate);
	EXPECT_FALSE(Same.bHasMatchingAsset);
	EXPECT_TRUE(Same.Url.IsEmpty());
}

TEST_F(FUpdaterTest, CheckFailures)
{
	// The body is valid JSON without 'latest', so this error shows that the status is examined
	// before the content. The next three go one step deeper each: the root is not an object,
	// 'latest' is not an object, and the version is absent.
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
	// The installed version is filled in even when the manifest could not be fetched.
	EXPECT_EQ(Info->CurrentVersion, TEXT("1.0.0"));
}

TEST_F(FUpdaterTest, ApplySwapsDataFirstAndKeepsOldCopies)
{
	Write(PluginDir / TEXT("OrvaneAI.uplugin"), TEXT("OLD-UPLUGIN"));
	// The staged tree carries the package's top folder, which is dropped on the way:
	// OrvaneAI/Brand/New/File.txt ends up as Brand/New/File.txt in the plugin folder.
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
	// Nothing was replaced at this path, so there is no earlier file to keep as .old.
	EXPECT_FALSE(IFileManager::Get().FileExists(*(PluginDir / TEXT("Brand/New/File.txt.old"))));
}

// The refusal must come after at least one finished swap, or there would be nothing to undo. The
// descriptor is swapped before the file under Binaries, which the logged count of one swap
// confirms.
TEST_F(FUpdaterTest, ApplyRollsBackWhenALaterFileIsRefused)
{
	Write(PluginDir / TEXT("OrvaneAI.uplugin"), TEXT("FIRST"));
	const FString Staged = Project.Path() / TEXT("staged");
	Write(Staged / TEXT("OrvaneAI/OrvaneAI.uplugin"), TEXT("SECOND"));
	// Two dots inside a file name are enough for a refusal, even though this name does not step
	// out of its folder.
	Write(Staged / TEXT("OrvaneAI/Binaries/Mac/foo..bar.dylib"), TEXT("X"));

	UE::StandIn::FLogCapture Log;
	FString Error;
	EXPECT_FALSE(FOrvaneAIUpdater::ApplyStagedTreeForTest(Staged, PluginDir, Error));
	EXPECT_EQ(Error, TEXT("Refusing unsafe staged path: Binaries/Mac/foo..bar.dylib"));
	EXPECT_EQ(ReadText(PluginDir / TEXT("OrvaneAI.uplugin")), TEXT("FIRST"));
	// The rollback moves the kept copy back, so no .old file remains beside the restored one.
	EXPECT_FALSE(IFileManager::Get().FileExists(*(PluginDir / TEXT("OrvaneAI.uplugin.old"))));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIUpdater"), ELogVerbosity::Warning, TEXT("Apply failed mid-stream — rolling back 1 swap(s).")));
}

TEST_F(FUpdaterTest, InstallRefusalsBeforeTheDownload)
{
	TOptional<TPair<bool, FString>> Result;
	auto Capture = [&](bool bOk, FString Error) { Result = TPair<bool, FString>(bOk, Error); };

	Write(PendingZip(), TEXT("left over"));
	FOrvaneAIUpdater::InstallAsync(TEXT("http://downloads.example.test/a.zip"), Capture);
	// There is no pumping before this line: an address that is not https is answered inside the
	// InstallAsync call itself.
	ASSERT_TRUE(Result.IsSet());
	EXPECT_FALSE(Result->Key);
	EXPECT_TRUE(Result->Value.Contains(TEXT("https")));
	EXPECT_TRUE(IFileManager::Get().FileExists(*PendingZip())) << "nothing is deleted before the address is accepted";

	// The manifest says 4 bytes and the reply has 3, so the first install is bound to end with a
	// size error. The delay keeps it running while the second call is made.
	Offer(4);
	FHttpFakeTransport::AddReply(TEXT("GET"), PackageUrl, FFakeHttpReply::Bytes(200, ToBytes("zip")).WithDelay(0.3));
	TOptional<TPair<bool, FString>> First;
	FOrvaneAIUpdater::InstallAsync(PackageUrl, [&](bool bOk, FString Error) { First = TPair<bool, FString>(bOk, Error); });
	// Cleared so that the assertion after the second call cannot pass on the answer from the http
	// address.
	Result.Reset();
	FOrvaneAIUpdater::InstallAsync(PackageUrl, Capture);
	ASSERT_TRUE(Result.IsSet());
	EXPECT_EQ(Result->Value, TEXT("An install is already in progress."));
	// The first install has to finish within the test, because its callback refers to locals of
	// this function.
	PumpUntil([&]() { return First.IsSet(); });
	EXPECT_TRUE(First->Value.Contains(TEXT("manifest"))) << Utf8(First->Value);
	// Neither the file left over from before nor the refused download stays behind.
	EXPECT_FALSE(IFileManager::Get().FileExists(*PendingZip()));
}

TEST_F(FUpdaterTest, InstallChecksTheSizeThenUnpacksAndSwaps)
{
	// The first entry is a folder: its name ends in a slash and it has no data. It must be
	// accepted without being treated as a file.
	const std::string Package = MakeZip({ { "OrvaneAI/", "" }, { "OrvaneAI/OrvaneAI.uplugin", "NEW-UPLUGIN" },
		{ "OrvaneAI/Binaries/Mac/UnrealEditor-OrvaneAI.dylib", "NEW-DYLIB" } });

	// One byte more than the package really has, so only the size comparison can fail. The same
	// package with its true size is installed next.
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
	// Three ways out of the folder: parent steps, an absolute path and a drive letter. The
	// harmless entry stands first in each package, so the descriptor would already read NEW if
	// entries were swapped before all names had been looked at.
	for (const std::string& Name : { std::string("OrvaneAI/../../evil.txt"), std::string("/etc/evil.txt"), std::string("C:evil.txt") })
	{
		const std::string Package = MakeZip({ { "OrvaneAI/OrvaneAI.uplugin", "NEW" }, { Name, "EVIL" } });
		const TPair<bool, FString> Result = Install(Package, (int64)Package.size());
		EXPECT_FALSE(Result.Key) << Name;
		EXPECT_EQ(Result.Value, TEXT("Refusing unsafe path in zip: ") + Str(Name));
		EXPECT_NE(ReadText(PluginDir / TEXT("OrvaneAI.uplugin")), TEXT("NEW")) << Name;
	}
	// With the top folder dropped, OrvaneAI/../../evil.txt taken from the plugin folder leads to
	// the project folder, two levels up.
	EXPECT_FALSE(IFileManager::Get().FileExists(*(Project.Path() / TEXT("evil.txt"))));

	const std::string Garbage = "this is not a zip archive at all";
	// The size given is the true one, so the download passes that comparison and the failure comes
	// from opening the archive.
	EXPECT_EQ(Install(Garbage, (int64)Garbage.size()).Value, TEXT("Downloaded zip is invalid or corrupt."));
}

TEST_F(FUpdaterTest, CleanupRemovesOldCopiesWhoseNewFileExists)
{
	Write(PluginDir / TEXT("a.txt"), TEXT("new"));
	Write(PluginDir / TEXT("a.txt.old"), TEXT("old"));
	// There is no Sub/b.txt, so this .old file could be the last copy and has to survive the
	// clean-up.
	Write(PluginDir / TEXT("Sub/b.txt.old"), TEXT("only copy"));
	Write(PendingZip(), TEXT("zip"));

	UE::StandIn::FLogCapture Log;
	FOrvaneAIUpdater::CleanupStaleFiles();
	EXPECT_FALSE(IFileManager::Get().FileExists(*(PluginDir / TEXT("a.txt.old"))));
	EXPECT_TRUE(IFileManager::Get().FileExists(*(PluginDir / TEXT("Sub/b.txt.old"))));
	EXPECT_FALSE(IFileManager::Get().FileExists(*PendingZip()));
	EXPECT_TRUE(Log.ContainsText(TEXT("live file missing, this .old may be the only copy.")));
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIUpdater"), ELogVerbosity::Log, TEXT("Cleanup: removed 1 post-update .old files, preserved 1 (live missing).")));

	// With the kept file gone there is nothing left to handle, and a clean-up without work must
	// log nothing.
	IFileManager::Get().Delete(*(PluginDir / TEXT("Sub/b.txt.old")));
	Log.Clear();
	FOrvaneAIUpdater::CleanupStaleFiles();
	EXPECT_TRUE(Log.GetLines().IsEmpty());
}

TEST_F(FUpdaterTest, RestartAsksTheEditorWithAWarning)
{
	// The editor object is shared by the whole process, so the test compares with the earlier
	// count and does not expect exactly one request.
	const int32 Before = FUnrealEdMisc::Get().GetRestartRequestCount();
	FOrvaneAIUpdater::RestartEditor();
	EXPECT_EQ(FUnrealEdMisc::Get().GetRestartRequestCount(), Before + 1);
	EXPECT_TRUE(FUnrealEdMisc::Get().GetLastRestartWarned());
	EXPECT_FALSE(FUnrealEdMisc::Get().GetLastRestartProject().IsSet());
}

TEST_F(FUpdaterTest, HostilePackagesAndAddressesAreRefusedBeforeAnySwap)
{
	// The marker file is the probe for the whole table: it holds OLD before each row and turns to
	// NEW only if a swap took place.
	const std::string Good = MakeZip({ { "OrvaneAI/Data/marker.txt", "NEW" } });
	// One byte past the bound for a single entry, the smallest size that must be refused.
	const std::string Zeros((size_t)FOrvaneAIUpdater::MaxPackageEntryBytes + 1, '\0');
	// A folder inside the project but outside the plugin folder. The linked rows place files here
	// and then check that they are untouched.
	const std::string Outside = Utf8(Project.Path() / TEXT("Repository"));
	struct FRow
	{
		const char* Name;
		std::function<TPair<bool, FString>()> Run;
		/** Empty: the installation succeeds. */
		const char* ErrorPart;
	};
	// The rows capture locals by reference and run only in the loop at the end of this function.
	// Each one scripts its own replies and returns success with an error text.
	const FRow Rows[] = {
		{ "SHA-256 given and equal", [&] { return Install(Good, (int64)Good.size(), ",\"sha256\":\"" + Sha256Hex(Good) + "\""); }, "" },
		{ "SHA-256 given and different", [&] { return Install(Good, (int64)Good.size(), ",\"sha256\":\"" + Sha256Hex(Good + "x") + "\""); }, "SHA-256" },
		{ "one entry unpacking past its bound", [&]
			{
				const std::string Bomb = MakeDeflatedZip("OrvaneAI/Binaries/huge.bin", Zeros, 1);
				// Zeros deflate to almost nothing. The small download shows that the refusal is
				// due to the unpacked size.
				EXPECT_LT(Bomb.size(), 1024u * 1024u);
				return Install(Bomb, (int64)Bomb.size());
			}, "unpacks to" },
		{ "too many entries", [&] { const std::string Many = MakeDeflatedZip("OrvaneAI/f", "x", FOrvaneAIUpdater::MaxPackageEntries + 1); return Install(Many, (int64)Many.size()); }, "entries" },
		{ "entries unpacking past the total", [&]
			{
				const std::string Part((size_t)FOrvaneAIUpdater::MaxPackageEntryBytes, '\0');
				// Every part is exactly at the entry bound, so only the sum can be refused. The
				// extra part makes up for integer division: with a total of 10 and a bound of 4,
				// 10 / 4 + 1 gives 3 parts, 12 in all.
				const std::string Total = MakeDeflatedZip("OrvaneAI/part", Part, (int)(FOrvaneAIUpdater::MaxPackageTotalBytes / FOrvaneAIUpdater::MaxPackageEntryBytes) + 1);
				return Install(Total, (int64)Total.size());
			}, "more than" },
		{ "manifest redirected to http", [&]
			{
				FHttpFakeTransport::Reset();
				FHttpFakeTransport::AddReply(TEXT("GET"), FOrvaneAIUpdater::ManifestUrl, FFakeHttpReply::Text(302, TEXT("")).WithHeader(TEXT("Location"), TEXT("http://releases.example.test/m.json")));
				// The http target answers with a complete, matching manifest. If the redirect were
				// followed the check would find an asset, so the row cannot pass by accident.
				FHttpFakeTransport::AddReply(TEXT("GET"), TEXT("http://releases.example.test/"), FFakeHttpReply::Text(200,
					TEXT("{\"latest\":{\"version\":\"2.0.0\",\"assets\":[{\"engine\":\"5.8\",\"platform\":\"Mac\",\"url\":\"https://evil.example.test/p.zip\",\"size\":3}]}}")));
				const TOptional<FOrvaneAIUpdateInfo> Info = RunCheck();
				EXPECT_FALSE(Info->bHasMatchingAsset);
				return TPair<bool, FString>(Info->Error.IsEmpty(), Info->Error);
			}, "Network error" },
		{ "manifest redirected to https", [&]
			{
				FHttpFakeTransport::Reset();
				FHttpFakeTransport::AddReply(TEXT("GET"), FOrvaneAIUpdater::ManifestUrl, FFakeHttpReply::Text(301, TEXT("")).WithHeader(TEXT("Location"), TEXT("https://mirror.example.test/m.json")));
				// The manifest lists no assets, yet the newer version alone is enough for
				// bHasUpdate.
				FHttpFakeTransport::AddReply(TEXT("GET"), TEXT("https://mirror.example.test/"), FFakeHttpReply::Text(200, TEXT("{\"latest\":{\"version\":\"2.0.0\"}}")));
				const TOptional<FOrvaneAIUpdateInfo> Info = RunCheck();
				return TPair<bool, FString>(Info->Error.IsEmpty() && Info->bHasUpdate, Info->Error);
			}, "" },
		{ "package redirected to http", [&]
			{
				Offer((int64)Good.size());
				FHttpFakeTransport::AddReply(TEXT("GET"), PackageUrl, FFakeHttpReply::Text(302, TEXT("")).WithHeader(TEXT("Location"), TEXT("http://downloads.example.test/p.zip")));
				// The target serves the right bytes with the offered size, so the redirect is the
				// only reason left for a failure.
				FHttpFakeTransport::AddReply(TEXT("GET"), TEXT("http://downloads.example.test/"), FFakeHttpReply::Bytes(200, ToBytes(Good)));
				return InstallOffered();
			}, "Network error" },
		{ "a stored entry recorded shorter than its data", [&]
			{
				// The data is 16 bytes long but both sizes say 3. Reading would give just "NEW",
				// while the recorded checksum still covers all 16 bytes.
				const std::string Cut = WithRecordedSize(MakeZip({ { "OrvaneAI/Data/marker.txt", "NEW-AND-THE-REST" } }), 3, true);
				return Install(Cut, (int64)Cut.size());
			}, "Read failed for entry: OrvaneAI/Data/marker.txt" },
		{ "a deflated entry recorded shorter than its data", [&]
			{
				// Here the compressed size stays true, so the stream is whole and unpacks to more
				// than the 3 bytes recorded.
				const std::string Cut = WithRecordedSize(MakeDeflatedZip("OrvaneAI/Data/marker.txt", "NEW-AND-THE-REST", 1), 3, false);
				return Install(Cut, (int64)Cut.size());
			}, "Read failed for entry: OrvaneAI/Data/marker.txt" },
		{ "an entry whose checksum differs", [&]
			{
				// Flipping one bit of the right checksum guarantees a different value; sizes and
				// data stay consistent.
				const std::string Altered = WithFirstEntryField(MakeZip({ { "OrvaneAI/Data/marker.txt", "NEW" } }), 14, 16, Crc32("NEW") ^ 1u);
				return Install(Altered, (int64)Altered.size());
			}, "Read failed for entry: OrvaneAI/Data/marker.txt" },
		{ "the offered address in other letter case", [&]
			{
				Offer((int64)Good.size());
				// Only the letters of "OrvaneAI" change. The address is served as well, so a
				// comparison that ignored case would let the install succeed.
				const FString Other = FString(PackageUrl).ToLower();
				FHttpFakeTransport::AddReply(TEXT("GET"), Other, FFakeHttpReply::Bytes(200, ToBytes(Good)));
				return InstallOffered(Other);
			}, "not the package" },
		{ "an https address the check did not offer", [&]
			{
				Offer((int64)Good.size());
				const FString Other = TEXT("https://elsewhere.example.test/big.bin");
				FHttpFakeTransport::AddReply(TEXT("GET"), Other, FFakeHttpReply::Bytes(200, ToBytes(Good)));
				const TPair<bool, FString> Result = InstallOffered(Other);
				// The refusal alone would not show when it happened; the list of requests proves
				// that the address was never fetched.
				EXPECT_FALSE(FHttpFakeTransport::GetRecordedRequests().ContainsByPredicate([&](const UE::StandIn::FRecordedHttpRequest& R) { return R.URL == Other; }))
					<< "fetched before it was checked";
				return Result;
			}, "not the package" },
		{ "a plugin folder linked into the repository", [&]
			{
				std::filesystem::create_directories(Outside + "/Config");
				WriteFileBytes(Outside + "/Config/a.txt", "REPO");
				std::filesystem::create_directory_symlink(Outside + "/Config", Utf8(PluginDir / TEXT("Config")));
				// The marker entry comes before the one under the link. It must still read OLD
				// afterwards, so the refusal may not leave a half-applied package.
				const std::string Linked = MakeZip({ { "OrvaneAI/Data/marker.txt", "NEW" }, { "OrvaneAI/Config/a.txt", "NEW" } });
				const TPair<bool, FString> Result = Install(Linked, (int64)Linked.size());
				EXPECT_EQ(ReadFileBytes(Outside + "/Config/a.txt"), "REPO");
				EXPECT_FALSE(std::filesystem::exists(Outside + "/Config/a.txt.old"));
				return Result;
			}, "outside plugin dir" },
		{ "a work folder linked into the repository", [&]
			{
				std::filesystem::create_directories(Outside + "/Intermediate/Update/staged");
				// The updater keeps its download and staged files under Intermediate/Update. A
				// file already there shows whether the work folder was emptied through the link.
				WriteFileBytes(Outside + "/Intermediate/Update/staged/keep.txt", "REPO");
				std::filesystem::create_directory_symlink(Outside + "/Intermediate", Utf8(PluginDir / TEXT("Intermediate")));
				const TPair<bool, FString> Result = Install(Good, (int64)Good.size());
				EXPECT_EQ(ReadFileBytes(Outside + "/Intermediate/Update/staged/keep.txt"), "REPO");
				return Result;
			}, "outside plugin dir" },
		{ "clean-up under a linked folder", [&]
			{
				std::filesystem::create_directories(Outside + "/Resources");
				// The live file exists beside its .old copy, the very case in which clean-up
				// deletes the copy. Only the link can be the reason that it stays.
				WriteFileBytes(Outside + "/Resources/icon.png", "REPO");
				WriteFileBytes(Outside + "/Resources/icon.png.old", "REPO-OLD");
				std::filesystem::create_directory_symlink(Outside + "/Resources", Utf8(PluginDir / TEXT("Resources")));
				FOrvaneAIUpdater::CleanupStaleFiles();
				// Success means the copy still exists; the text is printed only when it does not.
				return TPair<bool, FString>(std::filesystem::exists(Outside + "/Resources/icon.png.old"), TEXT("deleted in the repository"));
			}, "" },
	};
	for (const FRow& Row : Rows)
	{
		// Rows share one plugin folder and the successful ones replace the marker, so it is
		// written anew each time.
		Write(PluginDir / TEXT("Data/marker.txt"), TEXT("OLD"));
		for (const TCHAR* Link : { TEXT("Config"), TEXT("Intermediate"), TEXT("Resources") })
		{
			std::filesystem::remove_all(Utf8(PluginDir / Link)); // a link itself, or a work folder an earlier row left
		}
		// Removed after the links, so that no link is left pointing at a missing folder when the
		// next row starts.
		std::filesystem::remove_all(Outside);
		UE::StandIn::FLogCapture Log;
		const TPair<bool, FString> Result = Row.Run();
		if (*Row.ErrorPart == '\0')
		{
			EXPECT_TRUE(Result.Key) << Row.Name << ": " << Utf8(Result.Value);
			// The remaining checks apply to refusals only; a successful install has rightly
			// changed the marker.
			continue;
		}
		EXPECT_FALSE(Result.Key) << Row.Name;
		EXPECT_TRUE(Result.Value.Contains(Str(Row.ErrorPart))) << Row.Name << ": " << Utf8(Result.Value);
		EXPECT_EQ(ReadText(PluginDir / TEXT("Data/marker.txt")), TEXT("OLD")) << Row.Name << ": swapped";
		EXPECT_FALSE(IFileManager::Get().DirectoryExists(*(PluginDir / TEXT("Binaries/huge.bin")))) << Row.Name;
	}
}

TEST_F(FUpdaterTest, AManifestWithoutSha256InstallsWithAWarning)
{
	const std::string Good = MakeZip({ { "OrvaneAI/Data/marker.txt", "NEW" } });
	UE::StandIn::FLogCapture Log;
	// No extra manifest text is passed, so the asset has a size but no SHA-256. The install goes
	// ahead, and the warning is the only sign of the weaker check.
	ASSERT_TRUE(Install(Good, (int64)Good.size()).Key);
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIUpdater"), ELogVerbosity::Warning,
		TEXT("Release manifest gives no SHA-256 for ") + FString(PackageUrl) + TEXT("; the package was checked by its size only.")));
}
