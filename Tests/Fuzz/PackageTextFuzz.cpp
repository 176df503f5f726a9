// Arbitrary bytes -> the package text reader (and the header reader of the asset registry), as a project file
// on disk would reach them. A file the reader refuses leaves no package behind; nothing may crash, however deep
// or broken its blocks.
// Seeds: corpus/PackageTextFuzz, a saved Blueprint package and broken variants.
#include "FuzzText.h"
#include "ObjectRegistry.h"
#include "StandIn/ObjectSystem.h"
#include "StandIn/PackageFile.h"
#include "UObject/Package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	static const bool bReady = (UE::StandIn::InitializeObjectSystem(), true);
	static int32 Count = 0;
	const FString Text = OrvaneFuzz::TextOf(Data, Size);
	UE::StandIn::FPackageFileHeader Header;
	UE::StandIn::ParsePackageFileHeader(Text, Header);
	const FString PackageName = FString::Printf(TEXT("/Game/Fuzz/P%d"), Count++);
	FString Error;
	UPackage* Package = UE::CoreUObject::Private::ReadPackageText(PackageName, Text, TEXT("Fuzz.uasset"), Error);
	OrvaneFuzz::Require(Package != nullptr || !Error.IsEmpty());
	if (Package) { Package->MarkAsGarbage(); }
	return bReady ? 0 : 0;
}
