/*
 * Draws the layout of a graph into a PNG, so that a person can look at what the formatter did.
 * WriteLayoutPicture measures the box around the nodes, derives scale, origin and size of an RGB
 * canvas from it, and paints comments, wires and nodes in that order. WritePng then compresses the
 * pixels with zlib and writes them as PNG chunks. Rectangles and pin heights come from
 * FOrvaneAILayout, so the picture shows the geometry the layout code reports. The result is the
 * file's path, or an empty string if there was nothing to draw or writing failed.
 */
#include "LayoutPicture.h"

#include "EdGraph/EdGraph.h"
#include "EdGraph/EdGraphNode.h"
#include "EdGraph/EdGraphPin.h"
#include "EdGraphSchema_K2.h"
#include "K2Node_Knot.h"
#include "Layout/OrvaneAILayout.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace OrvaneLayoutTest
{
	namespace
	{
		struct FColour
		{
			uint8 R, G, B;
		};

		/** An RGB canvas in graph units scaled by Scale around Origin. */
		struct FCanvas
		{
			int32 Width = 0;
			int32 Height = 0;
			// Pixels per graph unit. Scale and origin have to be set before drawing, because PX
			// and PY use them for each coordinate.
			double Scale = 1.0;
			double OriginX = 0.0;
			double OriginY = 0.0;
			// Rows from top to bottom, three bytes per pixel and no padding. It must hold Width *
			// Height * 3 bytes before Put is called, which checks coordinates against Width and
			// Height but not against this size.
			std::vector<uint8> Pixels;

			void Put(int32 X, int32 Y, FColour Colour)
			{
				// Clips here, so the shapes below may run over the edge of the canvas.
				if (X < 0 || Y < 0 || X >= Width || Y >= Height) { return; }
				// Widened to size_t first, so large canvases do not overflow int32. In a canvas 10
				// wide, pixel 2, 1 starts at byte (10 + 2) * 3 = 36.
				uint8* Pixel = &Pixels[(size_t(Y) * Width + X) * 3];
				Pixel[0] = Colour.R;
				Pixel[1] = Colour.G;
				Pixel[2] = Colour.B;
			}

			// floor keeps points left of the origin negative: -0.5 becomes -1 and is clipped,
			// where a plain cast would fold it onto column 0. With origin -40 and scale 0.5, X 100
			// lands on column 70.
			int32 PX(double X) const { return int32(std::floor((X - OriginX) * Scale)); }
			int32 PY(double Y) const { return int32(std::floor((Y - OriginY) * Scale)); }

			void Fill(double Left, double Top, double Right, double Bottom, FColour Colour)
			{
				// Both ends are included, so a rectangle thinner than one pixel after scaling
				// still shows.
				for (int32 Y = PY(Top); Y <= PY(Bottom); ++Y)
				{
					for (int32 X = PX(Left); X <= PX(Right); ++X) { Put(X, Y, Colour); }
				}
			}

			void Outline(double Left, double Top, double Right, double Bottom, FColour Colour)
			{
				for (int32 X = PX(Left); X <= PX(Right); ++X) { Put(X, PY(Top), Colour); Put(X, PY(Bottom), Colour); }
				for (int32 Y = PY(Top); Y <= PY(Bottom); ++Y) { Put(PX(Left), Y, Colour); Put(PX(Right), Y, Colour); }
			}

			void Line(double X1, double Y1, double X2, double Y2, FColour Colour)
			{
				const int32 AX = PX(X1), AY = PY(Y1), BX = PX(X2), BY = PY(Y2);
				// One step per pixel along the longer axis, so the line has no gaps. The minimum
				// of 1 avoids dividing by zero when both ends share a pixel. From 0, 0 to 4, 2 it
				// takes 4 steps, with Y going 0, 0, 1, 1, 2.
				const int32 Steps = std::max({ std::abs(BX - AX), std::abs(BY - AY), 1 });
				for (int32 Step = 0; Step <= Steps; ++Step)
				{
					Put(AX + (BX - AX) * Step / Steps, AY + (BY - AY) * Step / Steps, Colour);
				}
			}
		};

		// Writes one PNG chunk: length, type, data, checksum. The length counts the data alone,
		// while the checksum covers type and data. Numbers go out with the high byte first, so 13
		// becomes 0, 0, 0, 13.
		void Chunk(FILE* File, const char* Type, const std::vector<uint8>& Data)
		{
			const uint32 Length = uint32(Data.size());
			const uint8 Size[4] = { uint8(Length >> 24), uint8(Length >> 16), uint8(Length >> 8), uint8(Length) };
			std::fwrite(Size, 1, 4, File);
			std::fwrite(Type, 1, 4, File);
			if (!Data.empty()) { std::fwrite(Data.data(), 1, Data.size(), File); }
			uLong Crc = crc32(0L, reinterpret_cast<const Bytef*>(Type), 4);
			// An empty vector may hand out a null pointer, and for null crc32 returns its start
			// value, which would discard the checksum of the type.
			if (!Data.empty()) { Crc = crc32(Crc, Data.data(), uInt(Data.size())); }
			const uint8 CrcBytes[4] = { uint8(Crc >> 24), uint8(Crc >> 16), uint8(Crc >> 8), uint8(Crc) };
			std::fwrite(CrcBytes, 1, 4, File);
		}

		bool WritePng(const std::string& Path, const FCanvas& Canvas)
		{
			std::vector<uint8> Raw;
			Raw.reserve(size_t(Canvas.Height) * (size_t(Canvas.Width) * 3 + 1));
			for (int32 Y = 0; Y < Canvas.Height; ++Y)
			{
				// Each PNG row starts with a filter byte; 0 means the pixels follow unfiltered. A
				// row 100 pixels wide thus takes 301 bytes.
				Raw.push_back(0);
				Raw.insert(Raw.end(), Canvas.Pixels.begin() + size_t(Y) * Canvas.Width * 3, Canvas.Pixels.begin() + size_t(Y + 1) * Canvas.Width * 3);
			}
			// Holds the worst-case size going into compress2 and the real size coming out, which
			// is why Data is cut down afterwards.
			uLongf Packed = compressBound(uLong(Raw.size()));
			std::vector<uint8> Data(Packed);
			if (compress2(Data.data(), &Packed, Raw.data(), uLong(Raw.size()), 6) != Z_OK) { return false; }
			Data.resize(Packed);
			// Opened after compression has succeeded, so a failure there leaves no file behind.
			FILE* File = std::fopen(Path.c_str(), "wb");
			if (!File) { return false; }
			const uint8 Signature[8] = { 137, 80, 78, 71, 13, 10, 26, 10 };
			std::fwrite(Signature, 1, 8, File);
			const uint32 W = uint32(Canvas.Width), H = uint32(Canvas.Height);
			// The header's 13 bytes: width, height, 8 bits per channel, colour type 2 for RGB,
			// then zeros for the standard compression and filter methods and no interlacing.
			Chunk(File, "IHDR", { uint8(W >> 24), uint8(W >> 16), uint8(W >> 8), uint8(W), uint8(H >> 24), uint8(H >> 16), uint8(H >> 8), uint8(H), 8, 2, 0, 0, 0 });
			Chunk(File, "IDAT", Data);
			Chunk(File, "IEND", {});
			// Closing flushes buffered bytes, so an error at that point also counts as a failed
			// write.
			return std::fclose(File) == 0;
		}

		FVector2D PinPoint(const UEdGraphNode* Node, const UEdGraphPin* Pin)
		{
			// Wires enter and leave a knot at one shared point, 8 units in from its corner: a knot
			// at 100, 200 gives 108, 208. For other nodes, outputs sit on the right edge and
			// inputs on the left.
			if (Node->IsA<UK2Node_Knot>()) { return FVector2D(Node->NodePosX + 8.0, Node->NodePosY + 8.0); }
			const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
			return FVector2D(double(Pin->Direction == EGPD_Output ? Rect.Right : Rect.Left), double(Node->NodePosY) + FOrvaneAILayout::PinOffsetY(Node, Pin));
		}
	}

	std::string WriteLayoutPicture(const UEdGraph* Graph, const std::string& Name, int32 MaxSide)
	{
		// Starts as an inside-out box, so the first node sets all four sides. If it is still
		// inside out after the loop, there was no node to draw.
		double Left = 1e300, Top = 1e300, Right = -1e300, Bottom = -1e300;
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node) { continue; }
			const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
			Left = std::min(Left, double(Rect.Left));
			Top = std::min(Top, double(Rect.Top));
			Right = std::max(Right, double(Rect.Right));
			Bottom = std::max(Bottom, double(Rect.Bottom));
		}
		if (Left > Right) { return ""; }
		FCanvas Canvas;
		const double Margin = 40.0;
		// Shrinks large graphs but never enlarges small ones. A box of 1920 units plus two margins
		// is 2000, so a MaxSide of 1000 gives scale 0.5.
		Canvas.Scale = std::min(1.0, double(MaxSide) / std::max(Right - Left + 2 * Margin, Bottom - Top + 2 * Margin));
		Canvas.OriginX = Left - Margin;
		Canvas.OriginY = Top - Margin;
		Canvas.Width = std::max(1, int32(std::ceil((Right - Left + 2 * Margin) * Canvas.Scale)));
		Canvas.Height = std::max(1, int32(std::ceil((Bottom - Top + 2 * Margin) * Canvas.Scale)));
		// One value for all three channels gives a dark grey background.
		Canvas.Pixels.assign(size_t(Canvas.Width) * Canvas.Height * 3, 38);

		// Comment frames first (underneath), tinted by their colour; then wires, then nodes and knots on top.
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node || !FOrvaneAILayout::IsCommentNode(Node)) { continue; }
			const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
			Canvas.Fill(double(Rect.Left), double(Rect.Top), double(Rect.Right), double(Rect.Bottom), FColour { 58, 62, 72 });
			Canvas.Outline(double(Rect.Left), double(Rect.Top), double(Rect.Right), double(Rect.Bottom), FColour { 150, 160, 180 });
		}
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node || FOrvaneAILayout::IsCommentNode(Node)) { continue; }
			for (const UEdGraphPin* Pin : Node->Pins)
			{
				// Follows wires from the output side only; the input pin lists the same link, and
				// it would be drawn twice.
				if (!Pin || Pin->Direction != EGPD_Output) { continue; }
				const bool bExec = Pin->PinType.PinCategory == UEdGraphSchema_K2::PC_Exec;
				for (const UEdGraphPin* Linked : Pin->LinkedTo)
				{
					const UEdGraphNode* Target = Linked ? Linked->GetOwningNodeUnchecked() : nullptr;
					if (!Target) { continue; }
					const FVector2D From = PinPoint(Node, Pin);
					const FVector2D To = PinPoint(Target, Linked);
					Canvas.Line(From.X, From.Y, To.X, To.Y, bExec ? FColour { 235, 235, 235 } : FColour { 90, 200, 120 });
				}
			}
		}
		for (const UEdGraphNode* Node : Graph->Nodes)
		{
			if (!Node || FOrvaneAILayout::IsCommentNode(Node)) { continue; }
			const FOrvaneAILayout::FRect Rect = FOrvaneAILayout::NodeRect(Node);
			if (Node->IsA<UK2Node_Knot>())
			{
				Canvas.Fill(double(Rect.Left), double(Rect.Top), double(Rect.Right), double(Rect.Bottom), FColour { 250, 200, 60 });
				continue;
			}
			Canvas.Fill(double(Rect.Left), double(Rect.Top), double(Rect.Right), double(Rect.Bottom), FColour { 70, 110, 170 });
			Canvas.Outline(double(Rect.Left), double(Rect.Top), double(Rect.Right), double(Rect.Bottom), FColour { 200, 215, 240 });
		}
		const std::filesystem::path Folder = std::filesystem::path(ORVANE_BUILD_DIR) / "LayoutArtifacts";
		// fopen does not create missing folders, so this has to run before WritePng.
		std::filesystem::create_directories(Folder);
		const std::string Path = (Folder / (Name + ".png")).string();
		return WritePng(Path, Canvas) ? Path : "";
	}
}
