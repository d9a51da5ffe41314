/*
 * Turns a message number into its current text through two tables: an array of records for the
 * texts kept here, and an array of pointers with one slot for each number from 0 to 101.
 * getMessageText reads only the pointer table, which leads to the local array, to one of the
 * single words, or to the standard words Cancel, Apply and OK. Because the local array leaves out
 * the numbers whose words live elsewhere, its positions fall behind the message numbers, and the
 * two tables have to be changed together.
 */
#include "devices/core/PMessageTexts.h"

#include "foundation/text/UTranslatedString.h"

namespace lumetra {

namespace {

// Words that other windows show as well.
UTranslatedString kAll{"All"};
// Reached through number 24, next to kStereo at 25; neither has a line in kTexts, so that array
// goes from 23 straight to 26.
UTranslatedString kMono{"Mono"};
// A text's position in kTexts is its number less the skipped numbers below it: 26 has four of them
// before it (12, 14, 24 and 25) and is kTexts[22].
UTranslatedString kStereo{"Stereo"};
// Stands in slot 35. kTexts goes from 34 to 36 there, so "Ignore", number 36, sits at position 30.
UTranslatedString kFix{"Fix"};
// Slot 93, with kPan in slot 94. After these two the gap has reached eight: number 95 is
// kTexts[87].
UTranslatedString kVolume{"Volume"};
// The numbers that kTexts skips are 12, 14, 24, 25, 31, 35, 93, 94 and 101, so its 93 records and
// nine words from elsewhere fill the 102 slots.
UTranslatedString kPan{"Pan"};

// The texts that only this table has, in number order.
UTranslatedString kTexts[] = {
    {"String not found"}, // 0
    {"That file is in use!"}, // 1
    {"Audio mixdown: Not enough memory!"}, // 2
    {"Audio mixdown: Write error (Disk full?)"}, // 3
    {"Not while recording, please."}, // 4
    {"Not enough memory!"}, // 5
    {"Error creating file!"}, // 6
    {"Can't save SDII region to an AIFF file!"}, // 7
    {"Wrong version region list!"}, // 8
    {"New region list mem error!"}, // 9
    {"Which segments from "}, // 10
    {" do you want to save?"}, // 11
    {"Selected"}, // 13
    {"Please find the file "}, // 15
    {"Please select a destination track!"}, // 16
    {"Audio destination track please!"}, // 17
    {"Memory error!"}, // 18
    {"Mix the audio between the locators to:"}, // 19
    {"Mix the looped audio to:"}, // 20
    {"Please set the locators to reasonable values!"}, // 21
    {"Please set the loop to reasonable values!"}, // 22
    {"Mix to stereo requires a multi-track!"}, // 23
    {"Select left destination..."}, // 26
    {"Select right destination..."}, // 27
    {"Select mix destination..."}, // 28
    {"Can't replace the file, is it used in the project?"}, // 29
    {"Some changes you made had no effect. Do you want to apply these changes?"}, // 30
    {"These are the actual settings, no change applied."}, // 32
    {"Not enough memory for the audio engine!"}, // 33
    {"This project contains stereo files which can not be played!"}, // 34
    {"Ignore"}, // 36
    {"The audio file "}, // 37
    {"is not used and references to it will be deleted"}, // 38
    {" is an interleaved stereo file"}, // 39
    {"Done! Please save your project now"}, // 40
    {" will remain unplayable!"}, // 41
    {"Insufficient disk space!"}, // 42
    {"This software requires System 7 or higher!"}, // 43
    {"This software can not run with Virtual Memory enabled!"}, // 44
    {"Warning: couldn't get SCSI system information."}, // 45
    {"Your configuration appears to not support asynchronous SCSI transfers, disk performance may be low."}, // 46
    {"Audio: Couldn't create native audio engine!"}, // 47
    {"Audio: Memory is low, set to 4 tracks."}, // 48
    {"Audio: Record error!"}, // 49
    {"Audio: Sound input failure!"}, // 50
    {"Audio: Sound output failure!"}, // 51
    {"Audio: Hard disk I/O write error (Disk full)!"}, // 52
    {"Audio: Hard disk I/O error (Volume not found)!"}, // 53
    {"Audio: Hard disk I/O open error (Bad file name)!"}, // 54
    {"Audio: Hard disk I/O close error (File not opened)!"}, // 55
    {"Audio: Hard disk I/O read error (End of file)!"}, // 56
    {"Audio: Hard disk I/O error (File position error)!"}, // 57
    {"Audio: Hard disk I/O error (Too many files open)!"}, // 58
    {"Audio: Hard disk I/O error (File not found)!"}, // 59
    {"Audio: Hard disk I/O write error (Disk (?\?!!) Write protected)!"}, // 60
    {"Audio: Hard disk I/O write error (Volume locked)!"}, // 61
    {"Audio: Hard disk I/O open error (Write file already opened)!"}, // 62
    {"Audio: Hard disk I/O error (Write file locked)!"}, // 63
    {"Audio: Hard disk I/O error (External file system)!"}, // 64
    {"Audio: Hard disk I/O write error (No write permission)!"}, // 65
    {"Audio: Hard disk I/O error (Directory not found)!"}, // 66
    {"Audio: Hard disk I/O error!"}, // 67
    {"Playing"}, // 68
    {"Audition"}, // 69
    {"MIDI Mixer"}, // 70
    {"Audio Mixer"}, // 71
    {"Export audio error!"}, // 72
    {"Select audio file destination"}, // 73
    {"Recycle audio file format error!"}, // 74
    {"Recycle audio file format error!"}, // 75
    {"Select an audio file"}, // 76
    {"Disk full! The mixdown file will be deleted."}, // 77
    {"Write error! The mixdown file will be deleted."}, // 78
    {"The mixdown file will be deleted because an error occurred."}, // 79
    {"Couldn't reset to previous settings, trying 4 channels..."}, // 80
    {"Couldn't reset to previous settings, trying 4 channels..."}, // 81
    {"Even that didn't work, trying 1 channel!"}, // 82
    {"Now I'm lost, fatal audio engine init error!"}, // 83
    {"You should definetely try to save your project, and quit the program!"}, // 84
    {"Change BSIO device: All Fx and bus settings will be lost!"}, // 85
    {"BSIO error!"}, // 86
    {"An error occurred loading effects."}, // 87
    {"Fatal audio device init error!"}, // 88
    {"Fatal audio I/O init error!"}, // 89
    {"The sample rate has changed to "}, // 90
    {"Audio: Too many segments!"}, // 91
    {"Warning: The ZOV plug-in %s has crashed when it was started the last time."}, // 92
    {"M-Points"}, // 95
    {"Some channels, sends, or effects refer to this bus. Remap them?"}, // 96
    {"No Effect"}, // 97
    {"Some channel input buses refer to this bus. Remap them?"}, // 98
    {"No Input"}, // 99
    {"The current BSIO device differs from the one saved in the project. The bus settings are lost."}, // 100
};

// Every number's record.
UTranslatedString* const kEntries[kMessageTextCount] = {
    &kTexts[0], // 0
    &kTexts[1], // 1
    &kTexts[2], // 2
    &kTexts[3], // 3
    &kTexts[4], // 4
    &kTexts[5], // 5
    &kTexts[6], // 6
    &kTexts[7], // 7
    &kTexts[8], // 8
    &kTexts[9], // 9
    &kTexts[10], // 10
    &kTexts[11], // 11
    &kAll, // 12
    &kTexts[12], // 13
    &standardWords::Cancel, // 14
    &kTexts[13], // 15
    &kTexts[14], // 16
    &kTexts[15], // 17
    &kTexts[16], // 18
    &kTexts[17], // 19
    &kTexts[18], // 20
    &kTexts[19], // 21
    &kTexts[20], // 22
    &kTexts[21], // 23
    &kMono, // 24
    &kStereo, // 25
    &kTexts[22], // 26
    &kTexts[23], // 27
    &kTexts[24], // 28
    &kTexts[25], // 29
    &kTexts[26], // 30
    &standardWords::Apply, // 31
    &kTexts[27], // 32
    &kTexts[28], // 33
    &kTexts[29], // 34
    &kFix, // 35
    &kTexts[30], // 36
    &kTexts[31], // 37
    &kTexts[32], // 38
    &kTexts[33], // 39
    &kTexts[34], // 40
    &kTexts[35], // 41
    &kTexts[36], // 42
    &kTexts[37], // 43
    &kTexts[38], // 44
    &kTexts[39], // 45
    &kTexts[40], // 46
    &kTexts[41], // 47
    &kTexts[42], // 48
    &kTexts[43], // 49
    &kTexts[44], // 50
    &kTexts[45], // 51
    &kTexts[46], // 52
    &kTexts[47], // 53
    &kTexts[48], // 54
    &kTexts[49], // 55
    &kTexts[50], // 56
    &kTexts[51], // 57
    &kTexts[52], // 58
    &kTexts[53], // 59
    &kTexts[54], // 60
    &kTexts[55], // 61
    &kTexts[56], // 62
    &kTexts[57], // 63
    &kTexts[58], // 64
    &kTexts[59], // 65
    &kTexts[60], // 66
    &kTexts[61], // 67
    &kTexts[62], // 68
    &kTexts[63], // 69
    &kTexts[64], // 70
    &kTexts[65], // 71
    &kTexts[66], // 72
    &kTexts[67], // 73
    &kTexts[68], // 74
    &kTexts[69], // 75
    &kTexts[70], // 76
    &kTexts[71], // 77
    &kTexts[72], // 78
    &kTexts[73], // 79
    &kTexts[74], // 80
    &kTexts[75], // 81
    &kTexts[76], // 82
    &kTexts[77], // 83
    &kTexts[78], // 84
    &kTexts[79], // 85
    &kTexts[80], // 86
    &kTexts[81], // 87
    &kTexts[82], // 88
    &kTexts[83], // 89
    &kTexts[84], // 90
    &kTexts[85], // 91
    &kTexts[86], // 92
    &kVolume, // 93
    &kPan, // 94
    &kTexts[87], // 95
    &kTexts[88], // 96
    &kTexts[89], // 97
    &kTexts[90], // 98
    &kTexts[91], // 99
    &kTexts[92], // 100
    &standardWords::OK, // 101
};

} // namespace

// A lookup is one index step with no search: number 12 gives kAll, 13 gives kTexts[12], 14 the
// standard Cancel. Inserting or removing a line in kTexts moves all later positions, and the
// pointers to them would then name the wrong texts. A new number needs a slot of its own and a
// higher kMessageTextCount, which sizes the pointer array; a slot without an initializer would be
// null.
const char* getMessageText(int16_t number)
{
    // Compared unsigned, so a negative number lands on entry 0 as well.
    uint16_t index = static_cast<uint16_t>(number);
    // The last slot is 101. Number -1 becomes 65535 and 102 stays 102; both exceed it and fall
    // back to 0, "String not found", while 101 passes and gives the standard OK. One test thus
    // covers both ends, and without it the index would run past kEntries.
    if (index > kMessageTextCount - 1)
        index = 0;
    // The record is asked at each call, so no text is stored here. Nothing is filled in or joined
    // either: number 92 is handed out with its %s unformatted, and 10 and 11 are two halves of one
    // question, with spaces at their inner edges for the caller's own text. Equal texts, such as
    // 80 and 81, still have a record each.
    return kEntries[index]->getText();
}

} // namespace lumetra
