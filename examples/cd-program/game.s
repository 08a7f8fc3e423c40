; A CD program of several files for the PC Engine CD-ROM system, in ca65: ca65 --cpu huc6280.
;
; The boot loader loads its blocks to $4000, with the CD-ROM RAM banks $80 to $84 mapped from
; $4000 to $DFFF, and jumps to start: game.cfg puts the program there, and the Makefile's boot
; parameters say so. It finds its files on the data track by sector, in two ways: game.inc, the
; include table that quarlow writes before the program is built, and the QRLTABLE area below,
; which quarlow fills in the image's copy of the program. It reads no sector itself (that is the
; system card's CD read, with the registers your card's documentation gives), but checks that
; the two ways agree and shows it: the screen's background green where they do, red where not.

.include "game.inc"             ; TITLE_SECTOR, TITLE_SECTORS, STORY_SECTOR, ...

FILES = 2                       ; the files after the program, in the Makefile's --add order
ROOM = 4                        ; the room of the QRLTABLE area, in entries

VCE_ADDRESS = $0402             ; the colour table's address, low byte then high
VCE_DATA = $0404                ; a colour, low byte then high: 9 bits, green, red, blue
GREEN = %111000000
RED = %000111000

.segment "STARTUP"
start:  sei
        csh                     ; the processor at its high speed
        cld
        ldx #FILES - 1
check:  lda files_sector_hi,x   ; each file's first sector and its sectors, as quarlow filled
        cmp places_hi,x         ; them in, against the include table's
        bne wrong
        lda files_sector_mid,x
        cmp places_mid,x
        bne wrong
        lda files_sector_lo,x
        cmp places_lo,x
        bne wrong
        lda files_sectors_lo,x
        cmp counts_lo,x
        bne wrong
        lda files_sectors_hi,x
        cmp counts_hi,x
        bne wrong
        dex
        bpl check
        lda files_count
        cmp #FILES
        bne wrong
        lda #<GREEN
        ldy #>GREEN
        bra show
wrong:  lda #<RED
        ldy #>RED
show:   stz VCE_ADDRESS         ; colour 0, the background
        stz VCE_ADDRESS + 1
        sta VCE_DATA
        sty VCE_DATA + 1
stay:   bra stay

.segment "RODATA"
; Each file's first sector, high byte first as the CD read takes it, and its sectors: the include
; table's symbols, assembled into the program.
places_hi:  .byte ^TITLE_SECTOR, ^STORY_SECTOR
places_mid: .byte >TITLE_SECTOR, >STORY_SECTOR
places_lo:  .byte <TITLE_SECTOR, <STORY_SECTOR
counts_lo:  .byte <TITLE_SECTORS, <STORY_SECTORS
counts_hi:  .byte >TITLE_SECTORS, >STORY_SECTORS
.assert TITLE_SECTORS < 256 && STORY_SECTORS < 256, error, "each file is read in one call"

; The area quarlow fills in the image (--table-in game.rom), zeros here: the mark, the room, then
; the count of files and five arrays of the room's size.
files_table:      .byte "QRLTABLE", ROOM
files_count:      .res 1
files_sector_hi:  .res ROOM
files_sector_mid: .res ROOM
files_sector_lo:  .res ROOM
files_sectors_lo: .res ROOM
files_sectors_hi: .res ROOM
