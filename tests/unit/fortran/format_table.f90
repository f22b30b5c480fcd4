! Reference table for the record I/O layer's formatted and list-directed output.
! Reads format_cases.txt (case lines "KIND|N|FORMAT", each followed by a line of N values;
! KIND is I, R (4-byte real), D (8-byte real) or L; FORMAT "*" is list-directed)
! and writes every case with that format, after a line "@@ " + the case line; then a few
! mixed-type statements, each after "@@ mixed K". Run by regenerate.sh; the C++ unit test
! compares its own output with the committed format_table.ref.
program format_table
  implicit none
  character(len=256) :: line, vals, fmt, path
  character(len=1) :: kind
  integer :: n, u, ios, p
  integer :: iv(40)
  real :: rv(40)
  double precision :: dv(40)
  logical :: lv(40)

  call get_command_argument(1, path)
  open(newunit=u, file=trim(path), status='old', action='read')
  do
    read(u, '(A)', iostat=ios) line
    if (ios /= 0) exit
    if (len_trim(line) == 0 .or. line(1:1) == '!') cycle
    read(u, '(A)') vals
    kind = line(1:1)
    p = index(line(3:), '|') + 2
    read(line(3:p-1), *) n
    fmt = line(p+1:)
    write(*, '(A)') '@@ ' // trim(line)
    select case (kind)
    case ('I')
      read(vals, *) iv(1:n)
      if (trim(fmt) == '*') then
        write(*, *) iv(1:n)
      else
        write(*, fmt) iv(1:n)
      end if
    case ('R')
      read(vals, *) rv(1:n)
      if (trim(fmt) == '*') then
        write(*, *) rv(1:n)
      else
        write(*, fmt) rv(1:n)
      end if
    case ('D')
      read(vals, *) dv(1:n)
      if (trim(fmt) == '*') then
        write(*, *) dv(1:n)
      else
        write(*, fmt) dv(1:n)
      end if
    case ('L')
      read(vals, *) lv(1:n)
      if (trim(fmt) == '*') then
        write(*, *) lv(1:n)
      else
        write(*, fmt) lv(1:n)
      end if
    end select
  end do
  close(u)

  write(*, '(A)') '@@ mixed 1'
  write(*, '(1X,A,4X,1P,G15.5,6X,2G15.5)') 'A', 1.05, 1.0488088, 0.19807406
  write(*, '(A)') '@@ mixed 2'
  write(*, *) 'a', 'b'
  write(*, '(A)') '@@ mixed 3'
  write(*, *) 'a', 1, 'b', 2.0, .true., 'c'
  write(*, '(A)') '@@ mixed 4'
  write(*, *) 1, 'a', .false., 3, 2.5d0, 'x', 'y'
  write(*, '(A)') '@@ mixed 5'
  write(*, *) ''
  write(*, '(A)') '@@ mixed 6'
  write(*, *)
  write(*, '(A)') '@@ mixed 7'
  write(*, '(A,I3,A,F6.2)') 'n=', 7, ' x=', 2.5
  write(*, '(A)') '@@ mixed 8'
  write(*, '(2(A,1X,I2,:,", "))') 'one', 1, 'two', 2, 'three', 3
  write(*, '(A)') '@@ mixed 9'
  write(*, '(A,T10,A,TL4,A,TR2,A)') 'abc', 'def', 'X', 'Y'
  write(*, '(A)') '@@ mixed 10'
  write(*, '(A5,A2,A)') 'ab', 'xyz', ''
  write(*, '(A)') '@@ mixed 11'
  write(*, '(I6,"th table entry=",I3,", specified type=",I3)') 12, 8, 4
  write(*, '(A)') '@@ mixed 12'
  write(*, '(G12.4,G12.4,G6.2,G4.1)') 42, 'txt', .true., -3
  write(*, '(A)') '@@ mixed 13'
  write(*, '(''it''''s'', "dq""x", I2)') 5
end program format_table
