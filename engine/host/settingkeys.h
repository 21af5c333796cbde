#pragma once

#include "engine/host/settings.h"

#include <QLatin1String>

namespace pantilo {

// One key of the settings store with the value a read yields while the key is absent.
struct SettingKey {
    QLatin1String name;
    QLatin1String defaultValue;
};

// Every key the program keeps, with its default. The output folder's default is computed
// at the moment it is read (the desktop folder, see defaultOutputFolder), so its entry
// here has none; a read of "Snapshot" for the sample list passes the text "False".
namespace SettingKeys {
inline constexpr SettingKey Rows{QLatin1String("txtRows"), QLatin1String("2")};
inline constexpr SettingKey Columns{QLatin1String("txtCols"), QLatin1String("3")};
inline constexpr SettingKey OutputFolder{QLatin1String("Text3"), QLatin1String("")};
inline constexpr SettingKey Quality{QLatin1String("Text4"), QLatin1String("85")};
inline constexpr SettingKey SaveAsBmp{QLatin1String("Option1"), QLatin1String("1")};
inline constexpr SettingKey SaveAsJpg{QLatin1String("Option2"), QLatin1String("0")};
// "1" when "Save as PNG" is chosen; it counts only while neither BMP nor JPG is stored as
// chosen, so a store last written by a program without PNG keeps its choice.
inline constexpr SettingKey SaveAsPng{QLatin1String("Option3"), QLatin1String("0")};
inline constexpr SettingKey LastFolder{QLatin1String("LastFolder"), QLatin1String("")};
inline constexpr SettingKey Extension{QLatin1String("Extension"), QLatin1String("jpg")};
inline constexpr SettingKey Snapshot{QLatin1String("Snapshot"), QLatin1String("")};
// "1" when the grid is given by a piece size (the two grid fields then show the width and
// height kept below); rows and columns keep their own keys meanwhile.
inline constexpr SettingKey CutByPieceSize{QLatin1String("PieceSizeOption"), QLatin1String("0")};
inline constexpr SettingKey PieceWidth{QLatin1String("PieceWidth"), QLatin1String("1024")};
inline constexpr SettingKey PieceHeight{QLatin1String("PieceHeight"), QLatin1String("1024")};
// The pixels every piece reaches into its neighbours.
inline constexpr SettingKey Overlap{QLatin1String("Overlap"), QLatin1String("0")};
// "1" when JPEG pieces of JPEG pictures are cut from their compressed blocks.
inline constexpr SettingKey LosslessJpeg{QLatin1String("LosslessJpeg"), QLatin1String("0")};
// The grid preview window's size as "<width>x<height>"; empty for its default size.
inline constexpr SettingKey PreviewSize{QLatin1String("PreviewSize"), QLatin1String("")};

// "1" while the window shows its "More Options" panel.
inline constexpr SettingKey MoreOptionsShown{QLatin1String("MoreOptions"), QLatin1String("0")};
// The pieces' names: "numbered" ({base}_{n:4}), "rowcolumn", "posting" (numbered backwards)
// or "custom" (NameTemplate counted in NameOrder); every form counts from FirstNumber.
inline constexpr SettingKey PieceNames{QLatin1String("PieceNames"), QLatin1String("numbered")};
inline constexpr SettingKey NameTemplate{QLatin1String("NameTemplate"),
                                         QLatin1String("{base}_{n:4}")};
inline constexpr SettingKey NameOrder{QLatin1String("NameOrder"), QLatin1String("rows")};
inline constexpr SettingKey FirstNumber{QLatin1String("FirstNumber"), QLatin1String("1")};
// "1" when each picture's record of its cut is written beside its pieces.
inline constexpr SettingKey WriteManifest{QLatin1String("WriteManifest"), QLatin1String("0")};
// "1" when the pieces get every tag but the location (GPS and XMP location tags).
inline constexpr SettingKey LeaveOutLocation{QLatin1String("LeaveOutLocation"), QLatin1String("0")};
// What the grid does with the pixels it does not divide evenly: "" for the grid's own
// default, or "drop", "spread", "keep", "pad", "centre"; padded pieces' background colour
// ("" for transparent PNG pieces and white others).
inline constexpr SettingKey Edge{QLatin1String("Edge"), QLatin1String("")};
inline constexpr SettingKey PadBackground{QLatin1String("PadBackground"), QLatin1String("")};
// A sprite sheet's margin around its cells and spacing between them, in pixels.
inline constexpr SettingKey SheetMargin{QLatin1String("SheetMargin"), QLatin1String("0")};
inline constexpr SettingKey SheetSpacing{QLatin1String("SheetSpacing"), QLatin1String("0")};
// "1" when pieces of one colour (within BlankTolerance levels) or fully transparent are
// left out.
inline constexpr SettingKey SkipBlank{QLatin1String("SkipBlank"), QLatin1String("0")};
inline constexpr SettingKey BlankTolerance{QLatin1String("BlankTolerance"), QLatin1String("0")};
// "1" when each picture is scaled and cropped to rows × columns slides of SlideSize
// ("<width>x<height>"), held at SlideAnchor ("centre", "top", "bottom", "left", "right").
inline constexpr SettingKey FitSlides{QLatin1String("FitSlides"), QLatin1String("0")};
inline constexpr SettingKey SlideSize{QLatin1String("SlideSize"), QLatin1String("1080x1350")};
inline constexpr SettingKey SlideAnchor{QLatin1String("SlideAnchor"), QLatin1String("centre")};
// "1" when Start makes a PDF poster of each picture instead of pieces: on PosterPaper ("A4"),
// its sheets PosterTurn ("" for the way that needs fewer, "portrait", "landscape"), its size
// by PosterSizeBy ("pages", "width", "dpi") as PosterSize says ("3x2", "1.2m", "150"), with
// the glue strip and the printer's margin as lengths ("8mm").
inline constexpr SettingKey Poster{QLatin1String("Poster"), QLatin1String("0")};
inline constexpr SettingKey PosterPaper{QLatin1String("PosterPaper"), QLatin1String("A4")};
inline constexpr SettingKey PosterTurn{QLatin1String("PosterTurn"), QLatin1String("")};
inline constexpr SettingKey PosterSizeBy{QLatin1String("PosterSizeBy"), QLatin1String("pages")};
inline constexpr SettingKey PosterSize{QLatin1String("PosterSize"), QLatin1String("2x2")};
inline constexpr SettingKey PosterGlue{QLatin1String("PosterGlue"), QLatin1String("8mm")};
inline constexpr SettingKey PosterMargin{QLatin1String("PosterMargin"), QLatin1String("5mm")};

inline constexpr SettingKey all[] = {
    Rows,          Columns,     OutputFolder, Quality,       SaveAsBmp,        SaveAsJpg,
    SaveAsPng,     LastFolder,  Extension,    Snapshot,      PreviewSize,      CutByPieceSize,
    PieceWidth,    PieceHeight, Overlap,      LosslessJpeg,  MoreOptionsShown, PieceNames,
    NameTemplate,  NameOrder,   FirstNumber,  WriteManifest, LeaveOutLocation, Edge,
    PadBackground, SheetMargin, SheetSpacing, SkipBlank,     BlankTolerance,   FitSlides,
    SlideSize,     SlideAnchor, Poster,       PosterPaper,   PosterTurn,       PosterSizeBy,
    PosterSize,    PosterGlue,  PosterMargin};
} // namespace SettingKeys

// The key's stored value, or its default while it is absent.
inline QString readSetting(const Settings& settings, const SettingKey& key)
{
    return settings.value(key.name, key.defaultValue);
}

} // namespace pantilo
