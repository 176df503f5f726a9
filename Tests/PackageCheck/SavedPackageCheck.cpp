// Every package a test saves is held to the reference writer: the file on disk must be byte for byte what the
// writer wrote before it was made fast, so every stored file and every file written now reads back identically.
// Linked into each test area that saves packages; a difference fails the test that saved.
#include "ReferencePackageWriter.h"

#include "Misc/FileHelper.h"
#include "UObject/ObjectSaveContext.h"

#include <gtest/gtest.h>

namespace
{
	/** The offset of the first byte where the two differ (the shorter one's length when one starts the other). */
	size_t FirstDifference(const std::string& A, const std::string& B)
	{
		size_t Index = 0;
		while (Index < A.size() && Index < B.size() && A[Index] == B[Index]) { ++Index; }
		return Index;
	}

	std::string Around(const std::string& Text, size_t Offset) { return Text.substr(Offset > 80 ? Offset - 80 : 0, 160); }

	void CheckSavedPackage(const FString& Filename, UPackage* Package, FObjectPostSaveContext)
	{
		std::string Expected;
		FString Error;
		if (!ReferencePackageText::WritePackageBytes(Package, Expected, Error))
		{
			ADD_FAILURE() << TCHAR_TO_UTF8(*Package->GetName()) << " was saved, but the reference writer refuses it: " << TCHAR_TO_UTF8(*Error);
			return;
		}
		TArray<uint8> Bytes;
		if (!FFileHelper::LoadFileToArray(Bytes, *Filename))
		{
			ADD_FAILURE() << "the saved file " << TCHAR_TO_UTF8(*Filename) << " cannot be read";
			return;
		}
		const std::string Written(reinterpret_cast<const char*>(Bytes.GetData()), (size_t)Bytes.Num());
		if (Written == Expected) { return; }
		const size_t At = FirstDifference(Written, Expected);
		ADD_FAILURE() << TCHAR_TO_UTF8(*Package->GetName()) << " is not written as the reference writes it, from byte " << At << "\nwritten:   "
			<< Around(Written, At) << "\nreference: " << Around(Expected, At);
	}

	struct FSavedPackageCheck
	{
		FSavedPackageCheck() { UPackage::PackageSavedWithContextEvent.AddStatic(&CheckSavedPackage); }
	} GSavedPackageCheck;
}
