// Package files read back as they were written: every package of the sample project is loaded and saved (each save
// is held byte for byte to the writer as it was, see Tests/PackageCheck), then loaded again from the saved file after
// a restart and saved once more, giving the same bytes.
#include "RestartTestSupport.h"

#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "UObject/Package.h"

using namespace RestartTest;

namespace
{
	/** Every package of the project's Content folder, by long package name. */
	TArray<FString> ContentPackages(const FString& ProjectDir)
	{
		TArray<FString> Files;
		IFileManager::Get().FindFilesRecursive(Files, *(ProjectDir / TEXT("Content")), TEXT("*.uasset"), true, false);
		Files.Sort();
		TArray<FString> Packages;
		for (const FString& File : Files)
		{
			FString Package;
			if (FPackageName::TryConvertFilenameToLongPackageName(File, Package)) { Packages.Add(Package); }
		}
		return Packages;
	}

	/** Loads and saves the package; the bytes of the saved file (empty when it did not load or save). */
	std::string LoadAndSave(const FString& PackageName)
	{
		UPackage* Package = LoadPackage(nullptr, *PackageName, LOAD_None);
		if (!Package) { return std::string(); }
		const FString File = FPackageName::LongPackageNameToFilename(PackageName, FPackageName::GetAssetPackageExtension());
		if (!UPackage::SavePackage(Package, Package->FindAssetInPackage(), *File, FSavePackageArgs())) { return std::string(); }
		TArray<uint8> Bytes;
		FFileHelper::LoadFileToArray(Bytes, *File);
		return std::string(reinterpret_cast<const char*>(Bytes.GetData()), (size_t)Bytes.Num());
	}
}

TEST_F(FRestartTest, EverySamplePackageIsSavedAsBeforeAndReadsBackIdentically)
{
	const TArray<FString> Packages = ContentPackages(ProjectDir);
	ASSERT_GT(Packages.Num(), 5);
	TMap<FString, std::string> Saved;
	for (const FString& Package : Packages)
	{
		Saved.Add(Package, LoadAndSave(Package));
		EXPECT_FALSE(Saved[Package].empty()) << Utf8(Package) << " did not load and save";
	}
	Restart();
	for (const FString& Package : Packages)
	{
		EXPECT_TRUE(LoadAndSave(Package) == Saved[Package]) << Utf8(Package) << " reads back differently from what was saved";
	}
}
