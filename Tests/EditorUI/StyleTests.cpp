// The plugin's style set and the icons it ships: the brushes point at real PNG files of the sizes they claim.
#include "EditorUITestSupport.h"

#include "EditorUI/OrvaneAIStyle.h"
#include "Styling/SlateBrush.h"
#include "Styling/SlateStyleRegistry.h"

#include <fstream>
#include <iterator>

using namespace EditorUITest;

namespace
{
	struct FPngSize
	{
		bool bValid = false;
		uint32 Width = 0;
		uint32 Height = 0;
	};

	uint32 BigEndian(const std::string& Bytes, size_t At)
	{
		return (uint32(uint8(Bytes[At])) << 24) | (uint32(uint8(Bytes[At + 1])) << 16) | (uint32(uint8(Bytes[At + 2])) << 8) | uint32(uint8(Bytes[At + 3]));
	}

	/** The size in the IHDR chunk of a PNG file, when the file starts with the PNG signature and that chunk. */
	FPngSize ReadPngSize(const FString& Path)
	{
		std::ifstream File(Utf8(Path), std::ios::binary);
		const std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
		FPngSize Size;
		static const std::string Signature("\x89PNG\r\n\x1a\n", 8);
		if (Bytes.size() < 33 || Bytes.compare(0, 8, Signature) != 0 || Bytes.compare(12, 4, "IHDR") != 0) { return Size; }
		Size.bValid = Bytes.compare(Bytes.size() - 8, 4, "IEND") == 0;
		Size.Width = BigEndian(Bytes, 16);
		Size.Height = BigEndian(Bytes, 20);
		return Size;
	}

	FString ResourcesDir() { return FPaths::Combine(FString(TEXT(ORVANE_SOURCE_DIR)), TEXT("Plugins"), TEXT("OrvaneAI"), TEXT("Resources")); }
}

TEST(OrvaneAIStyleFiles, ShippedIconsAreValidPngsOfTheirSizes)
{
	struct FIcon { const TCHAR* File; uint32 Size; };
	for (const FIcon& Icon : { FIcon{ TEXT("ToolbarIcon40.png"), 40 }, FIcon{ TEXT("ToolbarIcon20.png"), 20 }, FIcon{ TEXT("Icon128.png"), 128 } })
	{
		const FPngSize Size = ReadPngSize(FPaths::Combine(ResourcesDir(), Icon.File));
		EXPECT_TRUE(Size.bValid) << Utf8(Icon.File);
		EXPECT_EQ(Size.Width, Icon.Size) << Utf8(Icon.File);
		EXPECT_EQ(Size.Height, Icon.Size) << Utf8(Icon.File);
	}
}

TEST_F(FEditorUITest, StyleSetRegistersOnceAndItsBrushesResolveToTheShippedIcons)
{
	EXPECT_EQ(FOrvaneAIStyle::GetStyleSetName(), FName(TEXT("OrvaneAIStyle")));
	FOrvaneAIStyle::Shutdown(); // without Initialize: nothing to do
	EXPECT_EQ(UE::StandIn::FindUICalls(TEXT("FSlateStyleRegistry::UnRegisterSlateStyle")).Num(), 0);

	FOrvaneAIStyle::Initialize();
	FOrvaneAIStyle::Initialize();
	EXPECT_EQ(UE::StandIn::FindUICalls(TEXT("FSlateStyleRegistry::RegisterSlateStyle")).Num(), 1);
	ASSERT_NE(FSlateStyleRegistry::FindSlateStyle(FOrvaneAIStyle::GetStyleSetName()), nullptr);

	struct FBrush { const TCHAR* Name; const TCHAR* File; double Size; };
	for (const FBrush& Expected : { FBrush{ TEXT("OrvaneAI.ToolbarIcon"), TEXT("ToolbarIcon40.png"), 40.0 }, FBrush{ TEXT("OrvaneAI.ToolbarIcon.Small"), TEXT("ToolbarIcon20.png"), 20.0 } })
	{
		const FSlateBrush* Brush = FOrvaneAIStyle::Get().GetBrush(Expected.Name);
		ASSERT_NE(Brush, nullptr);
		const FString File = Brush->GetResourceName().ToString();
		EXPECT_EQ(FPaths::GetCleanFilename(File), FString(Expected.File));
		EXPECT_EQ(FPaths::GetCleanFilename(FPaths::GetPath(File)), FString(TEXT("Resources")));
		EXPECT_EQ(Brush->ImageSize.X, Expected.Size);
		const FPngSize Size = ReadPngSize(File);
		EXPECT_TRUE(Size.bValid) << Utf8(File);
		EXPECT_EQ(Size.Width, (uint32)Expected.Size);
	}

	FOrvaneAIStyle::Shutdown();
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(FOrvaneAIStyle::GetStyleSetName()), nullptr);
	EXPECT_EQ(FOrvaneAIStyle::GetStyleSetName(), FName(TEXT("OrvaneAIStyle")));
}
